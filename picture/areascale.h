// Scaling a picture down row by row while it is decoded, so that only the result is
// ever held whole: each output pixel is the average of the input area it covers.
#pragma once

#include <QRgb>
#include <QSize>
#include <cstdint>
#include <functional>
#include <vector>

namespace picture {

class AreaScaler {
 public:
  // from: the input's size; to: the output's, no larger in either dimension.
  AreaScaler(QSize from, QSize to);

  // Starts again at the first row (a new pass over the picture).
  void restart();
  // Takes the next input row (Format_RGB32 pixels); calls rowDone for each output row
  // this completes, with its index and pixels.
  void addRow(const QRgb* pixels, const std::function<void(int row, const QRgb* pixels)>& rowDone);

 private:
  // A pixel's four bytes and their sums as vectors, of which GCC and Clang make SIMD code
  // on every target (the rows' plain loops are left to the vectorizer).
  using PixelBytes = std::uint8_t __attribute__((vector_size(4)));
  using PixelSums = std::uint16_t __attribute__((vector_size(8)));

  void finishRow(const std::function<void(int, const QRgb*)>& rowDone);

  QSize from_, to_;
  // Weights are in 256ths of an output pixel (or row), so that every sum below fits 16
  // bits. An input pixel is no larger than an output pixel: it lies in one output pixel,
  // first_, or across its border with the next, with these weights in each.
  std::vector<int> first_;
  std::vector<std::uint16_t> here_, next_;
  // Per byte of an input row: the weighted sum so far of the input rows under the
  // current output row, and the finished output row's values before the horizontal step.
  std::vector<std::uint16_t> sums_, values_;
  std::vector<QRgb> out_;
  int inputRow_ = 0, outputRow_ = 0;
};

}  // namespace picture
