#include "bands.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <type_traits>

#include "rowoutput.h"

namespace picture {

namespace {

constexpr unsigned char kRst0 = 0xD0, kSos = 0xDA, kEoi = 0xD9, kCom = 0xFE;
constexpr unsigned char kJfif = 0xE0, kAdobe = 0xEE;

unsigned bigEndian16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }

// The segments up to and including the scan's header, without the application and comment
// segments no decoder needs (JFIF's and Adobe's stay: they tell the colour space); nothing when
// they do not lie one after the other up to dataStart or the frame is not baseline or extended
// sequential Huffman.
bool headerOf(const unsigned char* file, std::size_t dataStart, std::vector<unsigned char>& header,
              std::size_t& heightAt) {
  if (dataStart < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
  header.assign(file, file + 2);
  heightAt = 0;
  std::size_t pos = 2;
  while (pos + 4 <= dataStart && file[pos] == 0xFF) {
    const unsigned char marker = file[pos + 1];
    const std::size_t end = pos + 2 + bigEndian16(file + pos + 2);
    if (end > dataStart) return false;
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && marker > 0xC1) return false;
    if (frame) heightAt = header.size() + 5;
    const bool needed = marker == kJfif || marker == kAdobe || marker < 0xE0 || marker > 0xEF;
    if (needed && marker != kCom) header.insert(header.end(), file + pos, file + end);
    if (marker == kSos) return end == dataStart && heightAt != 0;
    pos = end;
  }
  return false;
}

// Where the restart markers of the scan's data are (their second bytes), and where the data
// ends (at the marker after it, or the end of the file); false unless there are exactly
// intervals - 1 of them, numbered in order.
bool findMarkers(const unsigned char* file, std::size_t size, std::size_t dataStart,
                 long long intervals, std::vector<std::size_t>& markers, std::size_t& dataEnd) {
  markers.clear();
  markers.reserve(std::size_t(intervals - 1));
  std::size_t pos = dataStart;
  for (;;) {
    const void* found = std::memchr(file + pos, 0xFF, size - pos);
    if (!found) {
      dataEnd = size;
      break;
    }
    const std::size_t at = std::size_t(static_cast<const unsigned char*>(found) - file);
    std::size_t code = at + 1;
    while (code < size && file[code] == 0xFF) ++code;  // fill bytes
    if (code == size) {
      dataEnd = at;
      break;
    }
    const unsigned char c = file[code];
    pos = code + 1;
    if (c == 0) continue;  // a stuffed 0xFF of the data
    if (c < kRst0 || c > kRst0 + 7) {
      dataEnd = at;
      break;
    }
    if (c != kRst0 + markers.size() % 8 || (long long)(markers.size()) == intervals - 1)
      return false;
    markers.push_back(code);
  }
  return (long long)(markers.size()) == intervals - 1;
}

// The state of one band's decode. Nothing here has a destructor: libjpeg's errors, and
// its warnings, which mean damaged data, jump out across the decode's frames.
struct BandState {
  jpeg_decompress_struct cinfo;  // first: the error hooks find the state through it
  jpeg_error_mgr err;
  std::jmp_buf jump;
};
static_assert(std::is_standard_layout_v<BandState>);

[[noreturn]] void bandFailed(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<BandState*>(cinfo)->jump, 1);
}

void bandMessage(j_common_ptr cinfo, int level) {
  if (level < 0) bandFailed(cinfo);
}

struct BandJob {
  const unsigned char* jpeg;
  std::size_t size;
  unsigned width, height;  // the band's picture, as planned
  int components;
  J_COLOR_SPACE stored;  // the file's colour space
  const BandSettings* settings;
  JSAMPROW scratch;  // a row for those of the neighbours
  int skip, rows;    // the neighbours' rows above, then the band's own
  unsigned char* out;
  std::size_t stride;
};

bool runBand(BandState& s, const BandJob& job) {
  if (setjmp(s.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  jpeg_mem_src(&s.cinfo, job.jpeg, static_cast<unsigned long>(job.size));
  jpeg_read_header(&s.cinfo, TRUE);
  if (s.cinfo.image_width != job.width || s.cinfo.image_height != job.height ||
      s.cinfo.num_components != job.components || s.cinfo.jpeg_color_space != job.stored ||
      jpeg_has_multiple_scans(&s.cinfo))
    return false;
  s.cinfo.scale_num = job.settings->scaleNum;
  s.cinfo.scale_denom = 8;
  s.cinfo.out_color_space = job.settings->space;
  s.cinfo.mem->max_memory_to_use = job.settings->maxMemory;
  jpeg_start_decompress(&s.cinfo);
  if (s.cinfo.output_components != 4) return false;
  for (int r = 0; r < job.skip;) {
    JSAMPROW row = job.scratch;
    const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, &row, 1);
    if (got == 0) return false;
    r += int(got);
  }
  for (int r = 0; r < job.rows;) {
    JSAMPROW rows[16];
    const int count = std::min(16, job.rows - r);
    for (int i = 0; i < count; ++i) rows[i] = job.out + std::size_t(r + i) * job.stride;
    const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, rows, JDIMENSION(count));
    if (got == 0) return false;
    r += int(got);
  }
  return true;
}

}  // namespace

std::optional<Bands> Bands::plan(const unsigned char* file, std::size_t size, std::size_t dataStart,
                                 const jpeg_decompress_struct& cinfo, unsigned scaleNum,
                                 int count) {
  // A sequential file of one scan has every component in it.
  if (!cinfo.restart_interval || cinfo.progressive_mode || cinfo.arith_code ||
      cinfo.comps_in_scan != cinfo.num_components || dataStart > size)
    return {};
  Bands b;
  b.file_ = file;
  b.dataStart_ = dataStart;
  b.width_ = cinfo.image_width;
  b.height_ = cinfo.image_height;
  b.components_ = cinfo.num_components;
  b.stored_ = cinfo.jpeg_color_space;
  b.interval_ = cinfo.restart_interval;
  if (cinfo.num_components == 1) {
    // One component alone is not interleaved: its MCU is one block.
    const jpeg_component_info& comp = cinfo.comp_info[0];
    if (comp.h_samp_factor != 1 || comp.v_samp_factor != 1) return {};
    b.mcuHeight_ = 8;
  } else {
    b.mcuHeight_ = 8 * cinfo.max_v_samp_factor;
  }
  const int mcuWidth = cinfo.num_components == 1 ? 8 : 8 * cinfo.max_h_samp_factor;
  b.mcusPerRow_ = (b.width_ + mcuWidth - 1) / mcuWidth;
  b.mcuRows_ = int((b.height_ + b.mcuHeight_ - 1) / b.mcuHeight_);
  b.outputRowsPerMcu_ = b.mcuHeight_ * int(scaleNum) / 8;
  b.outputHeight_ = int((b.height_ * scaleNum + 7) / 8);
  const long long mcus = b.mcusPerRow_ * b.mcuRows_;
  const long long intervals = (mcus + b.interval_ - 1) / b.interval_;
  if (!headerOf(file, dataStart, b.header_, b.heightAt_)) return {};
  // A band begins an MCU row below the start of an interval: that row is its neighbour's.
  const long long step = b.interval_ / std::gcd(b.interval_, b.mcusPerRow_);
  b.bounds_.push_back(0);
  for (int k = 1; k < count; ++k) {
    const long long wanted = (long long)(b.mcuRows_) * k / count;
    const long long start = (wanted - 1) / step * step + 1;
    if (wanted >= 1 && start > b.bounds_.back() && start < b.mcuRows_)
      b.bounds_.push_back(int(start));
  }
  b.bounds_.push_back(b.mcuRows_);
  if (b.count() < 2) return {};
  if (!findMarkers(file, size, dataStart, intervals, b.markers_, b.dataEnd_)) return {};
  return b;
}

int Bands::firstRow(int band) const {
  return std::min(bounds_[std::size_t(band)] * outputRowsPerMcu_, outputHeight_);
}

// A JPEG of band k's MCU rows with a neighbour's above and below: the header with the
// frame's height cut to them, and the intervals that hold them, their markers numbered
// from the first again.
std::vector<unsigned char> Bands::jpegOf(int band, unsigned& height) const {
  const int first = band == 0 ? 0 : bounds_[std::size_t(band)] - 1;
  const int end = std::min(bounds_[std::size_t(band) + 1] + 1, mcuRows_);
  height = end == mcuRows_ ? height_ - unsigned(first * mcuHeight_)
                           : unsigned((end - first) * mcuHeight_);
  const std::size_t firstInterval = std::size_t(first * mcusPerRow_ / interval_);
  const std::size_t endInterval = std::size_t((end * mcusPerRow_ + interval_ - 1) / interval_);
  const std::size_t from = firstInterval == 0 ? dataStart_ : markers_[firstInterval - 1] + 1;
  const std::size_t to = endInterval > markers_.size() ? dataEnd_ : markers_[endInterval - 1] - 1;
  std::vector<unsigned char> jpeg(header_);
  jpeg[heightAt_] = static_cast<unsigned char>(height >> 8);
  jpeg[heightAt_ + 1] = static_cast<unsigned char>(height);
  const std::size_t base = jpeg.size();
  jpeg.insert(jpeg.end(), file_ + from, file_ + to);
  for (std::size_t i = firstInterval; i + 1 < endInterval; ++i)
    jpeg[base + markers_[i] - from] = static_cast<unsigned char>(kRst0 + (i - firstInterval) % 8);
  jpeg.push_back(0xFF);
  jpeg.push_back(kEoi);
  return jpeg;
}

bool Bands::decode(int band, const BandSettings& settings, unsigned char* out,
                   std::size_t stride) const {
  unsigned height = 0;
  const std::vector<unsigned char> jpeg = jpegOf(band, height);
  std::vector<unsigned char> scratch(std::size_t(width_) * 4);
  const int skip = band == 0 ? 0 : outputRowsPerMcu_;
  const BandJob job{
      jpeg.data(), jpeg.size(), width_,         height, components_,
      stored_,     &settings,   scratch.data(), skip,   firstRow(band + 1) - firstRow(band),
      out,         stride};
  BandState s{};
  s.cinfo.err = jpeg_std_error(&s.err);
  s.err.error_exit = bandFailed;
  s.err.emit_message = bandMessage;
  const bool done = runBand(s, job);
  jpeg_destroy_decompress(&s.cinfo);
  return done;
}

int Bands::wanted(const jpeg_decompress_struct& cinfo) {
  const long long pixels = (long long)(cinfo.image_width) * cinfo.image_height;
  if ((cinfo.num_components != 1 && cinfo.num_components != 3) || !cinfo.restart_interval ||
      pixels < kMinBandedPixels)
    return 0;
  const int cores = int(std::min(std::thread::hardware_concurrency(), unsigned(kMaxBands)));
  return cores >= 2 ? cores : 0;
}

bool Bands::decodeInto(RowOutput& output, const BandSettings& settings, bool reportRows,
                       const std::function<void()>& bandShown) const {
  const int bands = count();
  // Rows that need nothing more go straight into the picture, which nobody looks at meanwhile.
  const bool straight = output.inPlace() && !reportRows;
  const std::size_t stride = straight ? std::size_t(output.image().bytesPerLine())
                                      : std::size_t(output.decoded().width()) * sizeof(QRgb);
  std::unique_ptr<unsigned char[]> decoded;
  if (!straight)
    decoded = std::make_unique_for_overwrite<unsigned char[]>(stride * std::size_t(outputHeight_));
  unsigned char* const out = straight ? output.firstRow() : decoded.get();
  std::vector<char> done(std::size_t(bands), 0);
  const auto decodeBand = [&](int k) {
    try {
      done[std::size_t(k)] = decode(k, settings, out + stride * std::size_t(firstRow(k)), stride);
    } catch (const std::bad_alloc&) {
      done[std::size_t(k)] = 0;
    }
  };
  std::vector<std::jthread> threads;
  for (int k = 1; k < bands; ++k) threads.emplace_back(decodeBand, k);
  decodeBand(0);
  output.restart();
  for (int k = 0; k < bands; ++k) {
    if (k > 0) threads[std::size_t(k - 1)].join();
    if (!done[std::size_t(k)]) return false;
    const int y = firstRow(k), rows = firstRow(k + 1) - y;
    if (straight) {
      output.took(y, rows);
      continue;
    }
    output.store(y, reinterpret_cast<const QRgb*>(decoded.get() + stride * std::size_t(y)), rows);
    if (reportRows && k + 1 < bands) bandShown();
  }
  return true;
}

}  // namespace picture
