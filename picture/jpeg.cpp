// JPEG decoding through libjpeg straight into the display format, DCT-scaled to
// the size the picture will be drawn at and turned upright while the rows arrive.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "areascale.h"
#include "colourprofile.h"
#include "exif.h"
#include "jpeg.h"
#include "picture.h"

namespace picture {

namespace {

constexpr long long kMaxPixels = 100'000'000;  // of the decoded picture, at the chosen scale
constexpr long kMaxMemory = 512L << 20;        // libjpeg's own buffers
constexpr int kMaxScans = 100;                 // bounds the work a small hostile file can cause
constexpr int kStripRows = 16;                 // rows decoded at a time when not in place
constexpr QRgb kNotYetDecoded = 0xff808080;
constexpr std::size_t kReadSize = 64 << 10;  // a file is read in pieces of this size

// Format_RGB32 is 0xffRRGGBB in native order. The ..A spaces are the ..X ones with the
// fourth byte guaranteed 0xff, as the format requires, at the same speed.
constexpr J_COLOR_SPACE kDisplaySpace =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Everything libjpeg touches during one decode, plus the arguments and results of the
// guarded steps. Only C objects: a fatal error longjmps across the steps' frames.
struct JpegState {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  const unsigned char* data;  // the bytes in memory, or
  unsigned long size;
  int fd;  // the file, read into buffer piece by piece
  JOCTET* buffer;
  jpeg_source_mgr fileSource;
  bool readSome;  // whether any byte of the file came
  int readError;  // the errno of a failed read
  boolean multiScan;
  JSAMPARRAY rows;  // readRows: where the next rowCount rows go
  JDIMENSION rowCount;
  int consumed;  // consumeScan: JPEG_REACHED_SOS or JPEG_REACHED_EOI
  bool tooManyScans;
  JOCTET* profile;  // readProfile: the ICC profile's bytes, malloc'ed, and their count
  unsigned int profileSize;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  auto* state = static_cast<JpegState*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

// Warnings (damaged data, a premature end) are counted, not shown; trace messages dropped.
void emitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

using Step = void (*)(JpegState&);

// The one place libjpeg's fatal errors land: false when the step failed, with
// libjpeg's message in state.message. Its frame holds nothing with a destructor.
bool runGuarded(JpegState& state, Step step) {
  if (setjmp(state.jump)) return false;
  step(state);
  return true;
}

// The file source. As libjpeg's own sources do, an empty file is an error, and the end
// of the file a warning and an end-of-picture marker, so that a file cut short shows
// what it holds.
void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
  auto* s = static_cast<JpegState*>(cinfo->client_data);
  ssize_t got;
  do {
    got = ::read(s->fd, s->buffer, kReadSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    s->readError = errno;
    ERREXIT(cinfo, JERR_FILE_READ);
  }
  if (got == 0) {
    if (!s->readSome) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    got = 2;
  }
  s->readSome = true;
  cinfo->src->next_input_byte = s->buffer;
  cinfo->src->bytes_in_buffer = std::size_t(got);
  return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  while (count > long(src->bytes_in_buffer)) {
    count -= long(src->bytes_in_buffer);
    fillInput(cinfo);
  }
  if (count > 0) {
    src->next_input_byte += count;
    src->bytes_in_buffer -= std::size_t(count);
  }
}

void termSource(j_decompress_ptr) {}

void readHeader(JpegState& s) {
  jpeg_create_decompress(&s.cinfo);
  s.cinfo.mem->max_memory_to_use = kMaxMemory;
  if (s.fd >= 0) {
    s.fileSource = {nullptr,   0, initSource, fillInput, skipInput, jpeg_resync_to_restart,
                    termSource};
    s.cinfo.src = &s.fileSource;
  } else {
    jpeg_mem_src(&s.cinfo, s.data, s.size);
  }
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);  // the colour profile
  jpeg_read_header(&s.cinfo, TRUE);
  s.multiScan = jpeg_has_multiple_scans(&s.cinfo);
}

void readProfile(JpegState& s) {
  if (!jpeg_read_icc_profile(&s.cinfo, &s.profile, &s.profileSize)) s.profile = nullptr;
}

void startDecompress(JpegState& s) { jpeg_start_decompress(&s.cinfo); }

void readRows(JpegState& s) {
  for (JDIMENSION done = 0; done < s.rowCount;) {
    const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, s.rows + done, s.rowCount - done);
    if (got == 0) return;  // only a suspending source gives no rows; never loop on one
    done += got;
  }
}

// Buffered-image mode: takes in the rest of the current scan and the markers up to the
// next scan's start or the end of the file, stopping at a scan beyond the limit.
void consumeScan(JpegState& s) {
  for (;;) {
    const int result = jpeg_consume_input(&s.cinfo);
    if (result == JPEG_REACHED_SOS && s.cinfo.input_scan_number > kMaxScans) {
      s.tooManyScans = true;
      return;
    }
    if (result == JPEG_REACHED_SOS || result == JPEG_REACHED_EOI || result == JPEG_SUSPENDED) {
      s.consumed = result;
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

QSize upright(QSize size, int orientation) { return orientation >= 5 ? size.transposed() : size; }

class JpegDecoder {
 public:
  JpegDecoder(const std::string& name, const LoadOptions& options)
      : name_(name), options_(options) {
    s_.cinfo.err = jpeg_std_error(&s_.err);
    s_.err.error_exit = errorExit;
    s_.err.emit_message = emitMessage;
    s_.cinfo.client_data = &s_;
    s_.fd = -1;
  }
  JpegDecoder(const QByteArray& bytes, const std::string& name, const LoadOptions& options)
      : JpegDecoder(name, options) {
    s_.data = reinterpret_cast<const unsigned char*>(bytes.constData());
    s_.size = static_cast<unsigned long>(bytes.size());
  }
  JpegDecoder(int fd, const std::string& name, const LoadOptions& options)
      : JpegDecoder(name, options) {
    buffer_.resize(kReadSize);
    s_.fd = fd;
    s_.buffer = buffer_.data();
  }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  ~JpegDecoder() { jpeg_destroy_decompress(&s_.cinfo); }  // safe in every state, even uncreated

  Picture decode();

 private:
  void run(Step step) {
    if (runGuarded(s_, step)) return;
    if (s_.readError)
      throw PictureError("Cannot read " + name_ + ": " +
                         std::generic_category().message(s_.readError));
    fail(s_.message);
  }
  [[noreturn]] void fail(const std::string& cause) const {
    throw PictureError("Cannot decode " + name_ + ": " + cause);
  }
  int readOrientation() const;
  void readColourProfile();
  int chooseScale(int orientation) const;
  void prepareOutput(int orientation);
  void readPass(bool reportRows);
  void placeRow(int row, const QRgb* pixels);
  QRect uprightRows(int from, int to) const;
  void show(const QRect& changed);

  const std::string& name_;
  const LoadOptions& options_;
  JpegState s_{};
  std::vector<JOCTET> buffer_;
  bool cmyk_ = false;
  QImage image_;
  // Scales the decoded rows down to the drawn size, when that is asked for and smaller.
  std::optional<AreaScaler> scaler_;
  // Converts the picture's colours to sRGB, after scaling, when its file has a profile.
  std::optional<ToSrgb> toSrgb_;
  QSize stored_;  // the result before turning: the decoded size or the scaler's output
  int orientation_ = 1;
  bool reported_ = false;  // whether progress has been called
  int shownRows_ = 0;      // stored rows of a single scan that progress has shown
  // Rows go into the image in place when it needs neither turning nor scaling, else
  // through a strip, then the scaler, placed by steps: pixel (x, y) of the stored
  // picture lands at origin_ + y * rowStep_ + x * colStep_.
  std::vector<JSAMPROW> rows_;
  std::vector<QRgb> strip_;
  QRgb* origin_ = nullptr;
  std::ptrdiff_t rowStep_ = 0, colStep_ = 0;
};

// A profile that cannot be read or used leaves the picture as it is stored: never a reason
// to fail. CMYK and grey pictures keep their own conversion.
void JpegDecoder::readColourProfile() {
  if (cmyk_ || s_.cinfo.num_components != 3 || !runGuarded(s_, readProfile) || !s_.profile) return;
  const std::unique_ptr<JOCTET, void (*)(void*)> profile(s_.profile, std::free);
  toSrgb_ = ToSrgb::fromIccProfile(
      QByteArray(reinterpret_cast<const char*>(profile.get()), qsizetype(s_.profileSize)));
}

int JpegDecoder::readOrientation() const {
  for (jpeg_saved_marker_ptr m = s_.cinfo.marker_list; m; m = m->next) {
    if (const int orientation = exifOrientation(m->data, m->data_length)) return orientation;
  }
  return 1;
}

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

void JpegDecoder::prepareOutput(int orientation) {
  const QSize decoded(int(s_.cinfo.output_width), int(s_.cinfo.output_height));
  stored_ = decoded;
  orientation_ = orientation;
  if (options_.drawnSize && !options_.fitInto.isEmpty()) {
    const QSize full(int(s_.cinfo.image_width), int(s_.cinfo.image_height));
    // upright() turns the drawn size back to the stored picture's axes as well.
    const QSize drawn =
        upright(fitRect(upright(full, orientation), options_.fitInto).size(), orientation);
    if (drawn != decoded) {
      scaler_.emplace(decoded, drawn);
      stored_ = drawn;
    }
  }
  image_ = QImage(upright(stored_, orientation), QImage::Format_RGB32);
  if (image_.isNull())
    fail("not enough memory for " + std::to_string(stored_.width()) + " x " +
         std::to_string(stored_.height()) + " pixels");
  // Taken once: nothing below may detach the image, which progress may share.
  QRgb* const bits = reinterpret_cast<QRgb*>(image_.bits());
  const std::ptrdiff_t stride = image_.bytesPerLine() / 4;
  const int width = decoded.width();
  if (orientation == 1 && !scaler_) {
    rows_.resize(decoded.height());
    for (int y = 0; y < decoded.height(); ++y)
      rows_[y] = reinterpret_cast<JSAMPROW>(bits + y * stride);
    return;
  }
  strip_.resize(std::size_t(kStripRows) * width);
  rows_.resize(kStripRows);
  for (int r = 0; r < kStripRows; ++r)
    rows_[r] = reinterpret_cast<JSAMPROW>(strip_.data() + std::ptrdiff_t(r) * width);
  if (orientation == 1) {
    origin_ = bits;
    rowStep_ = stride;
    colStep_ = 1;
    return;
  }
  const std::ptrdiff_t lastX = stored_.width() - 1, lastY = stored_.height() - 1;
  struct Placement {
    std::ptrdiff_t origin, rowStep, colStep;
  };
  // EXIF: 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a quarter
  // clockwise, 7 transversed, 8 turned a quarter anticlockwise. Turned images are
  // height wide, so there a stored row becomes a column.
  const Placement placements[] = {
      {lastX, stride, -1},                    // 2
      {lastY * stride + lastX, -stride, -1},  // 3
      {lastY * stride, -stride, 1},           // 4
      {0, 1, stride},                         // 5
      {lastY, -1, stride},                    // 6
      {lastX * stride + lastY, -1, -stride},  // 7
      {lastX * stride, 1, -stride},           // 8
  };
  const Placement& p = placements[orientation - 2];
  origin_ = bits + p.origin;
  rowStep_ = p.rowStep;
  colStep_ = p.colStep;
}

void JpegDecoder::placeRow(int row, const QRgb* pixels) {
  QRgb* const dst = origin_ + row * rowStep_;
  if (colStep_ == 1) {
    std::copy_n(pixels, stored_.width(), dst);
  } else {
    for (int x = 0; x < stored_.width(); ++x) dst[x * colStep_] = pixels[x];
  }
}

// Where stored rows from..to-1 lie in the upright picture.
QRect JpegDecoder::uprightRows(int from, int to) const {
  const int o = orientation_;
  const int first = o == 3 || o == 4 || o == 6 || o == 7 ? stored_.height() - to : from;
  return o >= 5 ? QRect(first, 0, to - from, stored_.width())
                : QRect(0, first, stored_.width(), to - from);
}

// Puts what changed in the screen's colours, and shows it to incremental display. Its
// first call shows the whole picture: the rows not yet decoded are new there too.
void JpegDecoder::show(const QRect& changed) {
  if (toSrgb_) toSrgb_->apply(image_, changed);
  if (!options_.progress) return;
  options_.progress(image_, reported_ ? changed : image_.rect());
  reported_ = true;
}

// Reads the rows of one output pass into the picture; with reportRows, shows the
// rows after each quarter of them: finer steps would each cost a redraw.
void JpegDecoder::readPass(bool reportRows) {
  const int width = int(s_.cinfo.output_width), height = int(s_.cinfo.output_height);
  const bool inPlace = strip_.empty();
  const int reportStep = reportRows ? std::max(1, (height + 3) / 4) : height;
  int nextReport = reportStep;
  int done = 0;  // stored rows placed
  const std::function<void(int, const QRgb*)> place = [this, &done](int row, const QRgb* pixels) {
    placeRow(row, pixels);
    done = row + 1;
  };
  if (scaler_) scaler_->restart();
  for (int y = 0; y < height;) {
    // A strip ends at a report too, so that each quarter is shown as it is done.
    const int count = std::min({nextReport, height, inPlace ? height : y + kStripRows}) - y;
    s_.rows = rows_.data() + (inPlace ? y : 0);
    s_.rowCount = JDIMENSION(count);
    run(readRows);
    if (cmyk_) {
      for (int r = 0; r < count; ++r) cmykToDisplay(s_.rows[r], width, s_.cinfo.saw_Adobe_marker);
    }
    if (scaler_) {
      scaler_->addRows(strip_.data(), width, count, place);
    } else if (!inPlace) {
      for (int r = 0; r < count; ++r) placeRow(y + r, reinterpret_cast<const QRgb*>(s_.rows[r]));
    }
    y += count;
    if (!scaler_) done = y;
    if (reportRows && y >= nextReport && y < height) {
      show(uprightRows(shownRows_, done));
      shownRows_ = done;
      nextReport = y + reportStep;
    }
  }
}

Picture JpegDecoder::decode() {
  run(readHeader);
  const int orientation = readOrientation();
  const int num = chooseScale(orientation);
  const long long width = (s_.cinfo.image_width * num + 7) / 8;
  const long long height = (s_.cinfo.image_height * num + 7) / 8;
  if (width * height > kMaxPixels)
    fail("picture too large (" + std::to_string(s_.cinfo.image_width) + " x " +
         std::to_string(s_.cinfo.image_height) + " pixels)");
  s_.cinfo.scale_num = JDIMENSION(num);
  s_.cinfo.scale_denom = 8;
  cmyk_ = s_.cinfo.jpeg_color_space == JCS_CMYK || s_.cinfo.jpeg_color_space == JCS_YCCK;
  s_.cinfo.out_color_space = cmyk_ ? JCS_CMYK : kDisplaySpace;
  readColourProfile();
  // Files of several scans go through buffered-image mode, so that the scans can be
  // counted and, for incremental display, each one shown as a whole picture.
  s_.cinfo.buffered_image = s_.multiScan;
  run(startDecompress);
  prepareOutput(orientation);

  const bool reporting = bool(options_.progress);
  if (!s_.multiScan) {
    if (reporting) image_.fill(kNotYetDecoded);
    readPass(reporting);
  } else {
    for (;;) {
      run(consumeScan);
      if (s_.tooManyScans) fail("too many scans (more than " + std::to_string(kMaxScans) + ")");
      const bool last = s_.consumed != JPEG_REACHED_SOS;
      // Shown after scans 1, 4, 16 and 64: a coarse picture at once, then a finer one, for
      // a cost that grows with the log of the number of scans. Each costs a pass over the
      // whole picture, so these are made the fast way (blocky rather than smoothed, the
      // faster inverse DCT); the last is made as a plain decode makes it.
      const int complete = s_.cinfo.input_scan_number - 1;
      const bool shown =
          reporting && (complete & (complete - 1)) == 0 && (complete & 0x55555555) != 0;
      if (last || shown) {
        s_.cinfo.do_block_smoothing = last;
        s_.cinfo.dct_method = last ? JDCT_DEFAULT : JDCT_FASTEST;
        run(startOutput);
        readPass(false);
        run(finishOutput);
      }
      if (last) break;
      if (shown) show(image_.rect());
    }
  }
  // The rest, which the last call of incremental display shows: the finished picture.
  show(s_.multiScan ? image_.rect() : uprightRows(shownRows_, stored_.height()));
  // No jpeg_finish_decompress: every row is out, and reading on to the end would only
  // turn junk after the picture into an error.
  Picture picture;
  picture.image = std::move(image_);
  picture.size = upright(QSize(int(s_.cinfo.image_width), int(s_.cinfo.image_height)), orientation);
  picture.warnings = int(s_.err.num_warnings);
  return picture;
}

}  // namespace

Picture loadPictureFromMemory(const QByteArray& bytes, const std::string& displayName,
                              const LoadOptions& options) {
  return JpegDecoder(bytes, displayName, options).decode();
}

Picture decodeJpegFile(int fd, const std::string& displayName, const LoadOptions& options) {
  return JpegDecoder(fd, displayName, options).decode();
}

}  // namespace picture
