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
  // Takes the next count input rows (Format_RGB32 pixels, stride pixels apart); calls
  // rowDone for each output row this completes, with its index and pixels.
  void addRows(const QRgb* pixels, std::ptrdiff_t stride, int count,
               const std::function<void(int row, const QRgb* pixels)>& rowDone);

 private:
  QSize from_, to_;
  // Weights are in 256ths of an output pixel (or row), so that every sum below fits 16
  // bits. An input pixel is no larger than an output pixel, so an output pixel takes
  // at most taps_ input pixels, from start_ on. The weights are laid out for the
  // horizontal step, which makes output pixels four at a time: per four and tap, each
  // pixel's weight four times (one per byte). The last four may reach beyond the width,
  // with nothing in them.
  int taps_ = 0;
  std::vector<int> start_;
  std::vector<std::uint16_t> weights_;
  // Per byte of an input row: the weighted sum so far of the input rows under the
  // current output row, and the finished output row's values before the horizontal step
  // (followed by zeros, which taps beyond the row's end read).
  std::vector<std::uint16_t> sums_, values_;
  std::vector<QRgb> out_;
  int inputRow_ = 0, outputRow_ = 0;
};

}  // namespace picture
