#include "areascale.h"

#include <algorithm>
#include <cstring>

namespace picture {

namespace {

constexpr int kBits = 8;
constexpr std::uint16_t kHalf = 1 << (kBits - 1);

// One, two and four pixels' sums, and four pixels' bytes, as vectors, of which GCC and
// Clang make SIMD code on every target (the rows' plain loops are left to the vectorizer).
using PixelSums = std::uint16_t __attribute__((vector_size(8)));
using PairSums = std::uint16_t __attribute__((vector_size(16)));
using QuadBytes = std::uint8_t __attribute__((vector_size(16)));
using QuadSums = std::uint16_t __attribute__((vector_size(32)));

// The row loops are built for AVX2 as well, which most machines have and which takes
// twice the lanes per step; the loader picks the version the machine can run.
#if defined(__x86_64__) && defined(__has_attribute) && __has_attribute(target_clones)
#define ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ROW_LOOP
#endif

// On one axis, input pixel i spans [i * out, (i + 1) * out) and output pixel x spans
// [x * in, (x + 1) * in). The weight of the part of output pixel x up to `at`: rounded
// so that the weights in an output pixel sum exactly to one.
std::uint16_t level(std::int64_t in, std::int64_t x, std::int64_t at) {
  return std::uint16_t(((at - x * in) << kBits) / in);
}

// The vertical step, two input rows at a time, each byte in 16 bits (the sums never
// exceed them), for 16-bit vector code. When the rows do not finish the output row,
// they add to its sums.
ROW_LOOP void addToSums(std::uint16_t* sums, std::size_t lanes, const std::uint8_t* first,
                        std::uint16_t firstWeight, const std::uint8_t* last,
                        std::uint16_t lastWeight) {
  for (std::size_t i = 0; i < lanes; ++i)
    sums[i] = std::uint16_t(sums[i] + firstWeight * first[i] + lastWeight * last[i]);
}

// When they finish it, the output row's values come out, and the last row's share of
// the next output row starts its sums.
ROW_LOOP void finishSums(std::uint16_t* sums, std::size_t lanes, const std::uint8_t* first,
                         std::uint16_t firstWeight, const std::uint8_t* last,
                         std::uint16_t lastWeight, std::uint16_t nextWeight,
                         std::uint16_t* values) {
  for (std::size_t i = 0; i < lanes; ++i) {
    const auto sum = std::uint16_t(sums[i] + firstWeight * first[i] + lastWeight * last[i] + kHalf);
    values[i] = std::uint16_t(sum >> kBits);
    sums[i] = std::uint16_t(nextWeight * last[i]);
  }
}

// The horizontal step: output pixels four at a time, each the weighted sum of its taps,
// without a branch and every step a whole vector.
ROW_LOOP void scaleRow(const std::uint16_t* values, const int* start, std::size_t count,
                       const std::uint16_t* weights, int taps, QRgb* out) {
  for (std::size_t x = 0; x < count; x += 4) {
    const std::uint16_t* first[4];
    for (int j = 0; j < 4; ++j) first[j] = values + std::size_t(start[x + j]) * 4;
    QuadSums sum = {};
    for (int k = 0; k < taps; ++k, weights += 16) {
      PixelSums v[4];
      for (int j = 0; j < 4; ++j) std::memcpy(&v[j], first[j] + k * 4, sizeof v[j]);
      const PairSums low = __builtin_shufflevector(v[0], v[1], 0, 1, 2, 3, 4, 5, 6, 7);
      const PairSums high = __builtin_shufflevector(v[2], v[3], 0, 1, 2, 3, 4, 5, 6, 7);
      QuadSums weight;
      std::memcpy(&weight, weights, sizeof weight);
      sum += weight * __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                              13, 14, 15);
    }
    // Byte for byte, as the input's: its fourth byte, 0xff in every pixel, stays 0xff.
    const auto bytes = __builtin_convertvector((sum + kHalf) >> kBits, QuadBytes);
    std::memcpy(out + x, &bytes, sizeof bytes);
  }
}

}  // namespace

AreaScaler::AreaScaler(QSize from, QSize to)
    : from_(from), to_(to), sums_(std::size_t(from.width()) * 4) {
  const std::int64_t in = from.width(), out = to.width();
  // Output pixel x covers input pixels x * in / out up to (x + 1) * in / out, rounded out.
  for (std::int64_t x = 0; x < out; ++x)
    taps_ = std::max(taps_, int(((x + 1) * in + out - 1) / out - x * in / out));
  const std::size_t quads = std::size_t(out + 3) / 4;
  start_.assign(quads * 4, 0);  // the last four's pixels beyond the width are made of nothing
  weights_.assign(quads * std::size_t(taps_) * 16, 0);
  for (std::int64_t x = 0; x < out; ++x) {
    const std::int64_t first = x * in / out, border = (x + 1) * in;
    start_[x] = int(first);
    std::uint16_t* const weights = weights_.data() + (x / 4) * taps_ * 16 + (x % 4) * 4;
    for (std::int64_t i = first; i * out < border; ++i) {
      const std::int64_t begin = std::max(i * out, x * in), end = std::min((i + 1) * out, border);
      const std::uint16_t weight = level(in, x, end) - level(in, x, begin);
      std::fill_n(weights + (i - first) * 16, 4, weight);
    }
  }
  values_.assign(sums_.size() + std::size_t(taps_) * 4, 0);
  out_.resize(start_.size());
}

void AreaScaler::restart() {
  std::fill(sums_.begin(), sums_.end(), 0);
  inputRow_ = outputRow_ = 0;
}

// An input row is no higher than an output row: it adds to the current output row, or
// finishes it and starts the next.
void AreaScaler::addRows(const QRgb* pixels, std::ptrdiff_t stride, int count,
                         const std::function<void(int row, const QRgb* pixels)>& rowDone) {
  const std::int64_t in = from_.height(), out = to_.height();
  const std::size_t lanes = sums_.size();
  for (int r = 0; r < count;) {
    const std::int64_t y = outputRow_, border = (y + 1) * in;
    // Two rows, or one that finishes the output row: then the last is the first again,
    // weighing nothing.
    const auto* const first = reinterpret_cast<const std::uint8_t*>(pixels + r * stride);
    const std::uint8_t* last = first;
    std::uint16_t weights[2] = {0, 0}, next = 0;
    bool finished = false;
    for (int taken = 0; taken < 2 && r < count && !finished; ++taken, ++r, ++inputRow_) {
      const std::int64_t begin = inputRow_ * out, end = begin + out;
      last = reinterpret_cast<const std::uint8_t*>(pixels + r * stride);
      weights[taken] = level(in, y, std::min(end, border)) - level(in, y, begin);
      finished = end >= border;
      if (end > border) next = level(in, y + 1, end);
    }
    if (!finished) {
      addToSums(sums_.data(), lanes, first, weights[0], last, weights[1]);
      continue;
    }
    finishSums(sums_.data(), lanes, first, weights[0], last, weights[1], next, values_.data());
    scaleRow(values_.data(), start_.data(), start_.size(), weights_.data(), taps_, out_.data());
    rowDone(outputRow_++, out_.data());
  }
}

}  // namespace picture
