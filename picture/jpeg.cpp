// JPEG decoding through libjpeg straight into the display format, DCT-scaled to
// the size the picture will be drawn at and turned upright while the rows arrive.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "bands.h"
#include "budget.h"
#include "colourprofile.h"
#include "filesource.h"
#include "jpeg.h"
#include "libjpegmemory.h"
#include "markers.h"
#include "orientation.h"
#include "picture.h"
#include "rowoutput.h"
#include "workbounds.h"

namespace picture {

namespace {

constexpr long long kMaxPixels = 100'000'000;  // of the decoded picture, at the chosen scale

// Format_RGB32 is 0xffRRGGBB in native order. The ..A spaces are the ..X ones with the
// fourth byte guaranteed 0xff, as the format requires, at the same speed.
constexpr J_COLOR_SPACE kDisplaySpace =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Everything libjpeg touches during one decode, plus the arguments and results of the
// guarded steps. Nothing here is destroyed by a fatal error's longjmp across the steps'
// frames: it lives in the decoder.
struct JpegState {
  jpeg_decompress_struct cinfo;  // first: libjpeg's error hooks find the state through it
  jpeg_error_mgr err;
  std::jmp_buf jump;
  int errorCode;              // libjpeg's message code of a fatal error
  const unsigned char* data;  // the bytes in memory, or
  unsigned long size;
  FileSource source;  // of a file: its fd is -1 for bytes in memory
  Abandon abandon;
  boolean multiScan;
  JSAMPARRAY rows;  // readRows: where the next rowCount rows go
  JDIMENSION rowCount;
  JDIMENSION rowsRead;  // of them
  int consumed;         // consumeScan: JPEG_REACHED_SOS or JPEG_REACHED_EOI
  // A scan was cut short: a marker other than a restart came where more of its data was due.
  // The decode ends there.
  bool dataEnded;
  JDIMENSION endedAt;  // the iMCU rows the first scan had reached then; 0: not in the first scan
  bool tooManyScans;
  WorkBounds work;
  bool workEnded;  // the scans that came would pass the work a file of this size may cause
  Markers markers;
};
static_assert(std::is_standard_layout_v<JpegState>);

JpegState& stateOf(j_common_ptr cinfo) { return *reinterpret_cast<JpegState*>(cinfo); }

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  JpegState& state = stateOf(cinfo);
  state.errorCode = cinfo->err->msg_code;
  std::longjmp(state.jump, 1);
}

// Warnings (damaged data, a premature end) are counted, not shown; trace messages dropped.
void emitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  ++cinfo->err->num_warnings;
  if (cinfo->err->msg_code != JWRN_HIT_MARKER) return;
  // After a restart marker the next interval's data comes, and decoding goes on there; but
  // without restart intervals none is ever read, and the rest would be decoded from nothing.
  JpegState& s = stateOf(cinfo);
  const int marker = s.cinfo.unread_marker;
  const bool restart = marker >= JPEG_RST0 && marker <= JPEG_RST0 + 7 && s.cinfo.restart_interval;
  if (!restart || s.work.cutEndsData()) s.dataEnded = true;
}

using Step = void (*)(JpegState&);

// The one place libjpeg's fatal errors land: false when the step failed, with
// libjpeg's message code in state.errorCode. Its frame holds nothing with a destructor.
bool runGuarded(JpegState& state, Step step) {
  if (setjmp(state.jump)) return false;
  step(state);
  return true;
}

void readHeader(JpegState& s) {
  jpeg_create_decompress(&s.cinfo);
  if (s.source.fd >= 0) {
    readThrough(s.cinfo, s.source);
  } else {
    jpeg_mem_src(&s.cinfo, s.data, s.size);
  }
  readMarkers(s.cinfo, s.markers);
  jpeg_read_header(&s.cinfo, TRUE);
  s.multiScan = jpeg_has_multiple_scans(&s.cinfo);
}

void calcOutput(JpegState& s) { jpeg_calc_output_dimensions(&s.cinfo); }

void startDecompress(JpegState& s) { jpeg_start_decompress(&s.cinfo); }

// Of a single scan, stops early when its data has ended: the rows still to come would be
// made of nothing.
void readRows(JpegState& s) {
  for (s.rowsRead = 0; s.rowsRead < s.rowCount && !(s.dataEnded && !s.multiScan);) {
    if (s.abandon.now()) return;
    const JDIMENSION got =
        jpeg_read_scanlines(&s.cinfo, s.rows + s.rowsRead, s.rowCount - s.rowsRead);
    if (got == 0) return;  // only a suspending source gives no rows; never loop on one
    s.rowsRead += got;
  }
}

long long blocksOf(const jpeg_component_info& comp) {
  return (long long)(comp.width_in_blocks) * comp.height_in_blocks;
}

long long scanBlocks(const jpeg_decompress_struct& cinfo) {
  long long blocks = 0;
  for (int c = 0; c < cinfo.comps_in_scan; ++c) blocks += blocksOf(*cinfo.cur_comp_info[c]);
  return blocks;
}

long long pictureBlocks(const jpeg_decompress_struct& cinfo) {
  long long blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) blocks += blocksOf(cinfo.comp_info[c]);
  return blocks;
}

// Buffered-image mode: takes in the rest of the current scan and the markers up to the
// next scan's start or the end of the file, stopping at a scan beyond the limits.
void consumeScan(JpegState& s) {
  for (;;) {
    if (s.abandon.now()) return;
    const int result = jpeg_consume_input(&s.cinfo);
    if (result == JPEG_REACHED_SOS && WorkBounds::tooManyScans(s.cinfo.input_scan_number)) {
      s.tooManyScans = true;
      return;
    }
    if (result == JPEG_REACHED_SOS) {
      s.work.visit(scanBlocks(s.cinfo));
      const long long bytes = s.source.fd >= 0 ? s.source.bytesRead : (long long)(s.size);
      s.workEnded = s.work.workEnded(pictureBlocks(s.cinfo), bytes);
    }
    if (result == JPEG_REACHED_SOS || result == JPEG_REACHED_EOI || result == JPEG_SUSPENDED) {
      s.consumed = result;
      return;
    }
    if (s.dataEnded) {
      // The rest of the scan would be decoded from nothing, and what follows is not trusted;
      // below the rows the first scan reached, no scan put anything.
      if (s.cinfo.input_scan_number == 1) s.endedAt = s.cinfo.input_iMCU_row;
      s.consumed = JPEG_REACHED_EOI;
      return;
    }
  }
}

// An output pass over the scans taken in so far that are complete.
void startOutput(JpegState& s) {
  jpeg_start_output(&s.cinfo, s.cinfo.input_scan_number - (s.consumed == JPEG_REACHED_SOS));
}

void finishOutput(JpegState& s) { jpeg_finish_output(&s.cinfo); }

// Adobe's CMYK files store inverted ink values, others plain ones. Converts in place.
void cmykToDisplay(JSAMPROW row, JDIMENSION width, bool inverted) {
  const unsigned flip = inverted ? 0 : 255;
  for (JDIMENSION x = 0; x < width; ++x, row += 4) {
    const unsigned c = row[0] ^ flip, m = row[1] ^ flip, y = row[2] ^ flip, k = row[3] ^ flip;
    const QRgb rgb = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
    *reinterpret_cast<QRgb*>(row) = rgb;
  }
}

class JpegDecoder {
 public:
  JpegDecoder(const std::string& name, const LoadOptions& options, LibjpegEstimate estimate)
      : name_(name), options_(options), estimate_(estimate) {
    s_.cinfo.err = jpeg_std_error(&s_.err);
    s_.err.error_exit = errorExit;
    s_.err.emit_message = emitMessage;
    s_.source.fd = -1;
    s_.abandon.flag = options.abandon;
  }
  JpegDecoder(const QByteArray& bytes, const std::string& name, const LoadOptions& options,
              LibjpegEstimate estimate)
      : JpegDecoder(name, options, estimate) {
    s_.data = reinterpret_cast<const unsigned char*>(bytes.constData());
    s_.size = static_cast<unsigned long>(bytes.size());
  }
  JpegDecoder(int fd, const std::string& name, const LoadOptions& options)
      : JpegDecoder(name, options, libjpegBytes) {
    buffer_.resize(kReadSize);
    s_.source.fd = fd;
    s_.source.buffer = buffer_.data();
    s_.source.abandon = &s_.abandon;
    s_.source.limit = kMaxFileBytes;
  }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  ~JpegDecoder() { jpeg_destroy_decompress(&s_.cinfo); }  // safe in every state, even uncreated

  Picture decode();

 private:
  void run(Step step) {
    const bool done = runGuarded(s_, step);
    if (s_.abandon.seen) throw LoadAbandoned();
    if (done) return;
    if (s_.source.readError) throw PictureError(Fault::Read, name_, s_.source.readError);
    if (s_.source.grewTooLarge)
      throw PictureError(Fault::GrewTooLarge, name_, std::to_string(kMaxFileBytes >> 20));
    switch (s_.errorCode) {
      case JERR_INPUT_EMPTY:
        fail(Fault::Empty, {});
      case JERR_NO_BACKING_STORE:  // its buffers would pass what was claimed for them
        fail(Fault::TooMuchMemory, mebibytes(need_));
      case JERR_OUT_OF_MEMORY:
        fail(Fault::NoMemory,
             std::to_string(s_.cinfo.image_width) + " x " + std::to_string(s_.cinfo.image_height));
      default:
        throw PictureError(Fault::Damaged, name_, s_.errorCode);
    }
  }
  static std::string mebibytes(std::size_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20);
  }
  [[noreturn]] void fail(Fault fault, const std::string& detail) const {
    throw PictureError(fault, name_, detail);
  }
  int chooseScale(int orientation) const;
  void planOutput(int orientation);
  long long fileBytes() const;
  std::size_t bandBytes(int bands, std::size_t libjpeg) const;
  void claimMemory();
  void planBands();
  void readPass(bool reportRows, int rowLimit);
  int outputRows() const;
  void convertAndShow(const QRect& changed);
  void showRows(int to);

  const std::string& name_;
  const LoadOptions& options_;
  const LibjpegEstimate estimate_;
  JpegState s_{};
  std::vector<JOCTET> buffer_;
  std::size_t need_ = 0;     // of the budget, for the decode as planned
  std::size_t libjpeg_ = 0;  // of it, what libjpeg is held to
  std::optional<MemoryBudget::Claim> claim_;
  bool cmyk_ = false;
  std::optional<RowOutput> output_;
  // Converts the picture's colours to sRGB, after scaling, when its file has a profile.
  std::optional<ToSrgb> toSrgb_;
  bool reported_ = false;  // whether progress has been called
  int shownRows_ = 0;      // stored rows of a single scan that progress has shown
  // A large baseline file with restart markers is decoded in bands on several threads,
  // from the whole file in memory: the bytes given, or the file read whole into whole_.
  int bandsWanted_ = 0;
  std::vector<unsigned char> whole_;
  std::optional<Bands> bands_;
};

// The smallest scale n/8 whose output still covers what the control draws. Only
// 1/8, 2/8 and 4/8 are taken: libjpeg-turbo's other scales are slower than the
// next of these (3/8 takes longer than 4/8, 5/8 to 7/8 longer than full size).
int JpegDecoder::chooseScale(int orientation) const {
  if (options_.fitInto.isEmpty()) return 8;
  const QSize stored(int(s_.cinfo.image_width), int(s_.cinfo.image_height));
  const QSize drawn = fitRect(upright(stored, orientation), options_.fitInto).size();
  for (int num = 1; num < 8; num *= 2) {
    // libjpeg's output size at num/8 is the stored size times num/8, rounded up.
    const QSize out((stored.width() * num + 7) / 8, (stored.height() * num + 7) / 8);
    const QSize shown = upright(out, orientation);
    if (shown.width() >= drawn.width() && shown.height() >= drawn.height()) return num;
  }
  return 8;
}

// Where the rows go: the picture at the size it is drawn at, when that is asked for and
// smaller than the decoded one, else at the decoded size.
void JpegDecoder::planOutput(int orientation) {
  const QSize decoded(int(s_.cinfo.output_width), int(s_.cinfo.output_height));
  QSize kept = decoded;
  if (options_.drawnSize && !options_.fitInto.isEmpty()) {
    const QSize full(int(s_.cinfo.image_width), int(s_.cinfo.image_height));
    // upright() turns the drawn size back to the stored picture's axes as well.
    kept = upright(fitRect(upright(full, orientation), options_.fitInto).size(), orientation);
  }
  output_.emplace(decoded, kept, orientation);
}

// The size of the file (of the bytes in memory).
long long JpegDecoder::fileBytes() const {
  if (s_.source.fd < 0) return (long long)(s_.size);
  struct stat st;
  return ::fstat(s_.source.fd, &st) == 0 ? (long long)(st.st_size) : s_.source.bytesRead;
}

// What decoding in bands holds besides a plain decode: each band's libjpeg, the file
// (read whole, and each band's part of it), and the decoded rows unless they go straight
// into the picture.
std::size_t JpegDecoder::bandBytes(int bands, std::size_t libjpeg) const {
  const std::size_t file = std::size_t(fileBytes());
  std::size_t bytes = std::size_t(bands) * libjpeg + file + (s_.source.fd >= 0 ? file : 0);
  if (!output_->inPlace() || options_.progress)
    bytes += std::size_t(s_.cinfo.output_width) * s_.cinfo.output_height * sizeof(QRgb);
  return bytes;
}

// Claims the decode's memory before anything large is allocated; libjpeg is held to its part.
// Decoding in bands is dropped when only a plain decode's memory can be had.
void JpegDecoder::claimMemory() {
  libjpeg_ = estimate_(s_.cinfo);
  need_ = libjpeg_ + output_->bytes();
  MemoryBudget& budget = MemoryBudget::decodes();
  // A real photo shown may need more than the budget; a small file claiming a large picture
  // never gets more.
  const bool real = WorkBounds::bytesAccountFor(pictureBlocks(s_.cinfo), fileBytes());
  // The decode ahead keeps to one core. Bands take only what is free: the decode ahead is
  // not asked to make room for them.
  const bool bandable = !options_.yields && !s_.multiScan && real && fileBytes() <= kMaxFileBytes;
  bandsWanted_ = bandable ? Bands::wanted(s_.cinfo) : 0;
  const std::size_t banded = bandsWanted_ ? need_ + bandBytes(bandsWanted_, libjpeg_) : 0;
  if (bandsWanted_ && banded <= budget.total() - std::min(budget.used(), budget.total())) {
    if (std::optional<MemoryBudget::Claim> claim = budget.claim(banded, real))
      claim_.emplace(std::move(*claim));
  }
  if (!claim_) {
    bandsWanted_ = 0;
    std::optional<MemoryBudget::Claim> claim = options_.yields
                                                   ? budget.claimYielding(need_, *options_.abandon)
                                                   : budget.claim(need_, real);
    if (!claim && options_.yields) throw LoadAbandoned();
    if (!claim) fail(Fault::TooMuchMemory, mebibytes(need_));
    claim_.emplace(std::move(*claim));
  }
  s_.cinfo.mem->max_memory_to_use = long(libjpeg_);
}

// Finds the bands in the whole file, which a file being read is read whole for: none when
// its restart markers are not all there and in order.
void JpegDecoder::planBands() {
  if (!bandsWanted_) return;
  const unsigned char* bytes = s_.data;
  std::size_t size = s_.size;
  std::size_t consumed = s_.size - s_.cinfo.src->bytes_in_buffer;
  if (s_.source.fd >= 0) {
    whole_.resize(std::size_t(fileBytes()));
    // What went wrong, a plain decode meets as it always does.
    if (!readWhole(s_.source.fd, whole_)) return;
    bytes = whole_.data();
    size = whole_.size();
    consumed = std::size_t(s_.source.bytesRead) - s_.cinfo.src->bytes_in_buffer;
  }
  bands_ = Bands::plan(bytes, size, consumed, s_.cinfo, s_.cinfo.scale_num, bandsWanted_);
}

// The rows of an output pass over the scans taken in: all of them, unless the data ended
// in the first scan, below whose rows there is nothing.
int JpegDecoder::outputRows() const {
  const int height = int(s_.cinfo.output_height);
  if (s_.endedAt == 0) return height;
#if JPEG_LIB_VERSION >= 70
  const int blockRows = s_.cinfo.min_DCT_v_scaled_size;
#else
  const int blockRows = s_.cinfo.min_DCT_scaled_size;
#endif
  return int(std::min<long long>(height,
                                 (long long)(s_.endedAt) * s_.cinfo.max_v_samp_factor * blockRows));
}

// Puts what changed in the screen's colours, and shows it to incremental display. Its
// first call shows the whole picture: the rows not yet decoded are new there too.
void JpegDecoder::convertAndShow(const QRect& changed) {
  QImage& image = output_->image();
  if (toSrgb_) toSrgb_->apply(image, changed);
  if (!options_.progress) return;
  options_.progress(image, reported_ ? changed : image.rect());
  reported_ = true;
}

// Shows the rows of a single scan made since those shown last, up to row to.
void JpegDecoder::showRows(int to) {
  convertAndShow(uprightRows(output_->kept(), output_->orientation(), shownRows_, to));
  shownRows_ = to;
}

// Reads the rows of one output pass into the picture, up to rowLimit or the end of the
// data; with reportRows, shows the rows after each quarter of them: finer steps would
// each cost a redraw.
void JpegDecoder::readPass(bool reportRows, int rowLimit) {
  const int width = int(s_.cinfo.output_width), height = rowLimit;
  const int reportStep = reportRows ? std::max(1, (height + 3) / 4) : height;
  int nextReport = reportStep;
  RowOutput& output = *output_;
  const bool inPlace = output.inPlace();
  output.restart();
  for (int y = 0; y < height;) {
    // A strip ends at a report too, so that each quarter is shown as it is done.
    const int count =
        std::min({nextReport, height, inPlace ? height : y + RowOutput::kStripRows}) - y;
    s_.rows = output.rowsFor(y);
    s_.rowCount = JDIMENSION(count);
    run(readRows);
    const int got = int(s_.rowsRead);
    if (cmyk_) {
      for (int r = 0; r < got; ++r) cmykToDisplay(s_.rows[r], width, s_.cinfo.saw_Adobe_marker);
    }
    output.took(y, got);
    y += got;
    if (got < count) break;  // the data has ended
    if (reportRows && y >= nextReport && y < height) {
      showRows(output.placed());
      nextReport = y + reportStep;
    }
  }
}

Picture JpegDecoder::decode() {
  run(readHeader);
  const int orientation = s_.markers.orientation ? s_.markers.orientation : 1;
  const int num = chooseScale(orientation);
  const long long width = (s_.cinfo.image_width * num + 7) / 8;
  const long long height = (s_.cinfo.image_height * num + 7) / 8;
  if (width * height > kMaxPixels)
    fail(Fault::TooManyPixels,
         std::to_string(s_.cinfo.image_width) + " x " + std::to_string(s_.cinfo.image_height));
  s_.cinfo.scale_num = JDIMENSION(num);
  s_.cinfo.scale_denom = 8;
  cmyk_ = s_.cinfo.jpeg_color_space == JCS_CMYK || s_.cinfo.jpeg_color_space == JCS_YCCK;
  s_.cinfo.out_color_space = cmyk_ ? JCS_CMYK : kDisplaySpace;
  // A profile that cannot be used leaves the picture as it is stored: never a reason to
  // fail. CMYK and grey pictures keep their own conversion.
  if (!cmyk_ && s_.cinfo.num_components == 3)
    toSrgb_ = ToSrgb::fromIccProfile(s_.markers.icc.profile());
  // Files of several scans go through buffered-image mode, so that the scans can be
  // counted and, for incremental display, each one shown as a whole picture.
  s_.cinfo.buffered_image = s_.multiScan;
  run(calcOutput);
  planOutput(orientation);
  claimMemory();
  planBands();
  if (!bands_) run(startDecompress);
  if (!output_->make()) {
    const QSize kept = output_->kept();
    fail(Fault::NoMemory, std::to_string(kept.width()) + " x " + std::to_string(kept.height()));
  }
  QImage& image = output_->image();

  const bool reporting = bool(options_.progress);
  s_.work.visit(scanBlocks(s_.cinfo));
  if (!s_.multiScan) {
    if (reporting) image.fill(kNotYetDecoded);
    const BandSettings settings{s_.cinfo.scale_num, s_.cinfo.out_color_space, long(libjpeg_)};
    const auto bandShown = [this] { showRows(output_->placed()); };
    if (!(bands_ && bands_->decodeInto(*output_, settings, reporting, bandShown))) {
      if (bands_) {
        // What the bands showed is shown again, from the top.
        run(startDecompress);
        if (reporting) image.fill(kNotYetDecoded);
        reported_ = false;
        shownRows_ = 0;
      }
      readPass(reporting, int(s_.cinfo.output_height));
    }
  } else {
    for (;;) {
      run(consumeScan);
      if (s_.tooManyScans) fail(Fault::TooManyScans, std::to_string(kMaxScans));
      // Where the work ends, the scans complete so far are the picture.
      if (s_.workEnded) ++s_.err.num_warnings;
      const bool last = s_.consumed != JPEG_REACHED_SOS || s_.workEnded;
      // Shown after scans 1, 4, 16 and 64: a coarse picture at once, then a finer one, for
      // a cost that grows with the log of the number of scans. Each costs a pass over the
      // whole picture, so these are made the fast way (blocky rather than smoothed, the
      // faster inverse DCT); the last is made as a plain decode makes it.
      const int complete = s_.cinfo.input_scan_number - 1;
      const bool shown =
          reporting && (complete & (complete - 1)) == 0 && (complete & 0x55555555) != 0;
      if (last || shown) {
        s_.work.visit(pictureBlocks(s_.cinfo));
        s_.cinfo.do_block_smoothing = last;
        s_.cinfo.dct_method = last ? JDCT_DEFAULT : JDCT_FASTEST;
        run(startOutput);
        readPass(false, outputRows());
        // Finishing the pass would first take in the rest of a scan whose data has ended.
        if (!s_.dataEnded) run(finishOutput);
      }
      if (last) break;
      if (shown) convertAndShow(image.rect());
    }
  }
  output_->fillRest();
  // The rest, which the last call of incremental display shows: the finished picture.
  if (s_.multiScan)
    convertAndShow(image.rect());
  else
    showRows(output_->kept().height());
  // No jpeg_finish_decompress: every row is out, and reading on to the end would only
  // turn junk after the picture into an error.
  Picture picture;
  picture.image = std::move(image);
  picture.size = upright(QSize(int(s_.cinfo.image_width), int(s_.cinfo.image_height)), orientation);
  picture.warnings = int(s_.err.num_warnings);
  return picture;
}

}  // namespace

Picture loadPictureFromMemory(const QByteArray& bytes, const std::string& displayName,
                              const LoadOptions& options) {
  return decodeJpegBytes(bytes, displayName, options, libjpegBytes);
}

Picture decodeJpegBytes(const QByteArray& bytes, const std::string& displayName,
                        const LoadOptions& options, LibjpegEstimate estimate) {
  return JpegDecoder(bytes, displayName, options, estimate).decode();
}

Picture decodeJpegFile(int fd, const std::string& displayName, const LoadOptions& options) {
  return JpegDecoder(fd, displayName, options).decode();
}

}  // namespace picture
