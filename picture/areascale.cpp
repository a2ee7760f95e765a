#include "areascale.h"

#include <algorithm>
#include <cstring>

namespace picture {

namespace {

constexpr int kBits = 8;
constexpr std::uint16_t kHalf = 1 << (kBits - 1);

// On one axis, input pixel i spans [i * out, (i + 1) * out) and output pixel x spans
// [x * in, (x + 1) * in). The weight of the part of an input pixel up to `at` within
// output pixel x: rounded so that the weights in an output pixel sum exactly to one.
std::uint16_t level(std::int64_t in, std::int64_t x, std::int64_t at) {
  return std::uint16_t(((at - x * in) << kBits) / in);
}

}  // namespace

AreaScaler::AreaScaler(QSize from, QSize to)
    : from_(from),
      to_(to),
      sums_(std::size_t(from.width()) * 4),
      values_(sums_.size()),
      out_(std::size_t(to.width())) {
  const std::int64_t in = from.width(), out = to.width();
  for (std::int64_t i = 0; i < in; ++i) {
    const std::int64_t begin = i * out, end = begin + out;
    const std::int64_t x = begin / in, border = (x + 1) * in;
    first_.push_back(int(x));
    here_.push_back(level(in, x, std::min(end, border)) - level(in, x, begin));
    next_.push_back(end > border ? level(in, x + 1, end) : 0);
  }
}

void AreaScaler::restart() {
  std::fill(sums_.begin(), sums_.end(), 0);
  inputRow_ = outputRow_ = 0;
}

// An input row is no higher than an output row: it adds to the current output row, or
// finishes it and starts the next.
void AreaScaler::addRow(const QRgb* pixels,
                        const std::function<void(int row, const QRgb* pixels)>& rowDone) {
  const std::int64_t in = from_.height(), out = to_.height();
  const std::int64_t begin = inputRow_ * out, end = begin + out;
  const std::int64_t y = outputRow_, border = (y + 1) * in;
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  std::uint16_t* const sums = sums_.data();
  const std::size_t count = sums_.size();
  ++inputRow_;
  if (end < border) {
    const std::uint16_t weight = level(in, y, end) - level(in, y, begin);
    for (std::size_t i = 0; i < count; ++i) sums[i] = std::uint16_t(sums[i] + weight * bytes[i]);
    return;
  }
  const std::uint16_t weight = level(in, y, border) - level(in, y, begin);
  const std::uint16_t next = end > border ? level(in, y + 1, end) : 0;
  std::uint16_t* const values = values_.data();
  for (std::size_t i = 0; i < count; ++i) {
    // Kept to 16 bits at each step (the sums never exceed them), for 16-bit vector code.
    const auto sum = std::uint16_t(std::uint16_t(sums[i] + weight * bytes[i]) + kHalf);
    values[i] = std::uint16_t(sum >> kBits);
    sums[i] = std::uint16_t(next * bytes[i]);
  }
  finishRow(rowDone);
  ++outputRow_;
}

// The input pixels go from output pixel to output pixel; the sums of the current one
// and of the next stay in registers, and an output pixel is written when it is done.
void AreaScaler::finishRow(const std::function<void(int, const QRgb*)>& rowDone) {
  const int* const first = first_.data();
  const std::uint16_t *const here = here_.data(), *const next = next_.data();
  const std::uint16_t* const values = values_.data();
  QRgb* const out = out_.data();
  const auto put = [out](int x, PixelSums sum) {
    // Byte for byte, as the input's: its fourth byte, 0xff in every pixel, stays 0xff.
    const auto bytes = __builtin_convertvector((sum + kHalf) >> kBits, PixelBytes);
    std::memcpy(out + x, &bytes, sizeof bytes);
  };
  PixelSums current = {}, following = {};
  int x = 0;
  for (std::size_t i = 0; i < first_.size(); ++i) {
    if (first[i] != x) {
      put(x++, current);
      current = following;
      following = PixelSums{};
    }
    PixelSums value;
    std::memcpy(&value, values + i * 4, sizeof value);
    current += here[i] * value;
    following += next[i] * value;
  }
  put(x, current);
  rowDone(outputRow_, out_.data());
}

}  // namespace picture
