// A baseline JPEG of one scan with restart markers, split at them into bands of MCU rows,
// each decoded by a decoder of its own on a thread of its own. A band is decoded with an
// MCU row of its neighbours above and below, which it then drops: the upsampling of a row
// looks at the rows beside it, and so each row comes out exactly as in a decode of the
// whole picture.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

namespace picture {

class RowOutput;

// Pictures smaller than this decode faster on one thread than they take to split.
constexpr long long kMinBandedPixels = 2'000'000;
constexpr int kMaxBands = 8;

// How every band is decoded: as the whole picture is.
struct BandSettings {
  unsigned scaleNum;  // of 8
  J_COLOR_SPACE space;
  long maxMemory;  // libjpeg's, per band
};

class Bands {
 public:
  // The bands a decode of the file whose header cinfo has read is split into, one per core
  // up to kMaxBands: 0 (one thread) unless it is a large picture of one or three components
  // with restart intervals.
  static int wanted(const jpeg_decompress_struct& cinfo);

  // Splits the file whose header cinfo has read (its data begins at dataStart) into up to
  // count bands; nothing when its restart markers are not all there, in order, or the
  // file is of another kind. The bytes must outlive the bands.
  static std::optional<Bands> plan(const unsigned char* file, std::size_t size,
                                   std::size_t dataStart, const jpeg_decompress_struct& cinfo,
                                   unsigned scaleNum, int count);

  int count() const { return int(bounds_.size()) - 1; }
  // The rows of the output band k holds: firstRow(k) to firstRow(k + 1) - 1.
  int firstRow(int band) const;

  // Decodes band k into its rows, each width * 4 bytes, stride bytes apart from out on.
  // False when its data is damaged (any warning) or does not decode as planned.
  bool decode(int band, const BandSettings& settings, unsigned char* out, std::size_t stride) const;

  // Decodes every band, each on a thread of its own but the first, and takes their rows into
  // output in order as they are done, calling bandShown after each but the last when
  // reportRows. False when a band failed: its data is damaged, and a plain decode then does
  // what it always does.
  bool decodeInto(RowOutput& output, const BandSettings& settings, bool reportRows,
                  const std::function<void()>& bandShown) const;

 private:
  Bands() = default;
  std::vector<unsigned char> jpegOf(int band, unsigned& height) const;

  const unsigned char* file_ = nullptr;
  std::size_t dataStart_ = 0, dataEnd_ = 0;
  std::vector<std::size_t> markers_;   // of each restart marker, its second byte
  std::vector<unsigned char> header_;  // the segments a decoder needs, up to the scan's
  std::size_t heightAt_ = 0;           // of the frame's height in header_
  unsigned width_ = 0, height_ = 0;
  int components_ = 0;
  J_COLOR_SPACE stored_ = JCS_UNKNOWN;
  long long mcusPerRow_ = 0, interval_ = 0;
  int mcuRows_ = 0, mcuHeight_ = 0, outputRowsPerMcu_ = 0, outputHeight_ = 0;
  std::vector<int> bounds_;  // the MCU row each band begins at, and the count of them
};

}  // namespace picture
