/*
 * Takes the EXIF orientation and the ICC profile out of a JPEG header while libjpeg parses it.
 * libjpeg calls the two readers registered by readMarkers, and they pull the payload from its
 * source buffer into the one segment buffer in Markers. Each payload overwrites the last, so it is
 * parsed or copied before the reader returns. The Markers must outlive the header's reading, as
 * client_data points to it.
 */
#include "markers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

#include "exif.h"

namespace picture {

namespace {

constexpr unsigned char kIccId[] = "ICC_PROFILE";  // with its NUL, then the number and count
// sizeof counts the NUL: 12 + 2 = 14 bytes.
constexpr std::size_t kIccHeader = sizeof kIccId + 2;

// Both sources give a byte whenever one is asked for (at the end, an end-of-picture marker).
unsigned nextByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// A marker segment's length field: the length of its payload.
long segmentLength(j_decompress_ptr cinfo) {
  // Read in a statement of its own: within one expression the order of the two calls would not be
  // fixed.
  const unsigned high = nextByte(cinfo);
  // The field counts its own two bytes, so 16 means a payload of 14, and 0xFFFF the most that the
  // segment buffer holds. A field below 2 gives a negative length.
  return long(high << 8 | nextByte(cinfo)) - 2;
}

// The segment's payload into the markers' segment buffer.
void readSegment(j_decompress_ptr cinfo, long length) {
  auto* s = static_cast<Markers*>(cinfo->client_data);
  jpeg_source_mgr* src = cinfo->src;
  for (long done = 0; done < length;) {
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
    // A payload may span several fills of the source buffer.
    const std::size_t piece = std::min(src->bytes_in_buffer, std::size_t(length - done));
    std::memcpy(s->segment + done, src->next_input_byte, piece);
    src->next_input_byte += piece;
    src->bytes_in_buffer -= piece;
    done += long(piece);
  }
}

// APP1 segments are read until one gives the EXIF orientation, and skipped after it.
boolean readApp1(j_decompress_ptr cinfo) {
  auto* s = static_cast<Markers*>(cinfo->client_data);
  const long length = segmentLength(cinfo);
  if (length <= 0) return TRUE;
  if (s->orientation) {
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
  }
  readSegment(cinfo, length);
  // A result of 0 leaves the next APP1 segment to be tried.
  s->orientation = exifOrientation(s->segment, std::size_t(length));
  return TRUE;
}

boolean readApp2(j_decompress_ptr cinfo) {
  auto* s = static_cast<Markers*>(cinfo->client_data);
  const long length = segmentLength(cinfo);
  if (length <= 0) return TRUE;
  if (!s->icc.wants(std::size_t(length))) {
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
  }
  readSegment(cinfo, length);
  s->icc.add(s->segment, std::size_t(length));
  return TRUE;
}

}  // namespace

IccPieces::~IccPieces() { std::free(data_); }

// Strictly longer, so a piece has at least one byte and a zero in length_ can mean "not seen".
bool IccPieces::wants(std::size_t length) const { return !bad_ && length > kIccHeader; }

void IccPieces::add(const unsigned char* payload, std::size_t length) {
  if (!wants(length) || std::memcmp(payload, kIccId, sizeof kIccId) != 0) return;
  const int number = payload[sizeof kIccId], count = payload[sizeof kIccId + 1];
  const auto size = unsigned(length - kIccHeader);
  if (count == 0 || (count_ && count != count_) || number == 0 || number > count ||
      length_[number] || size_ + size > kMaxProfileBytes) {
    bad_ = true;
    return;
  }
  // When this fails, data_ still owns the old block, which the destructor frees.
  auto* grown = static_cast<unsigned char*>(std::realloc(data_, size_ + size));
  if (!grown) {
    bad_ = true;
    return;
  }
  data_ = grown;
  std::memcpy(data_ + size_, payload + kIccHeader, size);
  count_ = count;
  // If piece 2 comes first with 100 bytes, then piece 1, their offsets are 0 and 100; profile()
  // appends by number.
  offset_[number] = size_;
  length_[number] = size;
  size_ += size;
}

QByteArray IccPieces::profile() const {
  QByteArray profile;
  if (bad_ || count_ == 0) return profile;
  for (int number = 1; number <= count_; ++number) {
    if (!length_[number]) return {};
    profile.append(reinterpret_cast<const char*>(data_ + offset_[number]),
                   qsizetype(length_[number]));
  }
  return profile;
}

void readMarkers(jpeg_decompress_struct& cinfo, Markers& markers) {
  cinfo.client_data = &markers;
  jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, readApp1);
  jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 2, readApp2);
}

}  // namespace picture
