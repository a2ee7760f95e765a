// Where a decode's rows go: the picture, at the size it is kept at, turned upright as the
// rows arrive. They are decoded straight into it when it needs neither turning nor
// scaling; else into a strip of rows, then, when the picture is kept smaller than it is
// decoded, through the area scaler, and placed by steps.
#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>
#include <optional>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include "areascale.h"

namespace picture {

// The colour of rows not decoded, as libjpeg makes a picture of no data.
constexpr QRgb kNotYetDecoded = 0xff808080;

class RowOutput {
 public:
  static constexpr int kStripRows = 16;  // rows decoded at a time when not in place

  // decoded: libjpeg's output size; kept: the picture's size before turning, smaller than
  // decoded when the rows are scaled down to it.
  RowOutput(QSize decoded, QSize kept, int orientation);

  // What it holds once made: the picture, the row pointers, and the strip and the scaler's
  // sums when the rows are not decoded in place.
  std::size_t bytes() const;
  // Makes the picture; false when there is no memory for it.
  bool make();

  bool inPlace() const { return !scaler_ && orientation_ == 1; }
  QSize decoded() const { return decoded_; }
  QSize kept() const { return kept_; }
  int orientation() const { return orientation_; }
  QImage& image() { return image_; }
  // Where libjpeg writes the rows from y on: the picture's own rows in place, else the
  // strip from its top (kStripRows rows at most).
  JSAMPARRAY rowsFor(int y) { return rows_.data() + (inPlace() ? y : 0); }
  // The first row in place, the others stride bytes on, for a decoder that writes them all.
  unsigned char* firstRow() { return reinterpret_cast<unsigned char*>(rows_[0]); }

  // Starts a pass over the picture from the top.
  void restart();
  // Takes in the count rows libjpeg wrote at rowsFor(y).
  void took(int y, int count);
  // Takes in count decoded rows from y on, laid out one after the other.
  void store(int y, const QRgb* pixels, int count);
  // The rows of the picture the pass has made so far.
  int placed() const { return placed_; }
  // Greys the rows below those the pass made.
  void fillRest();

 private:
  void placeRow(int row, const QRgb* pixels);

  QSize decoded_, kept_;
  int orientation_;
  std::optional<AreaScaler> scaler_;
  QImage image_;
  std::vector<JSAMPROW> rows_;
  std::vector<QRgb> strip_;
  // Pixel (x, y) of the kept picture lands at origin_ + y * rowStep_ + x * colStep_.
  QRgb* origin_ = nullptr;
  std::ptrdiff_t rowStep_ = 0, colStep_ = 0;
  int placed_ = 0;
};

}  // namespace picture
