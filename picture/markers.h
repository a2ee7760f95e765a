// The marker segments a decode reads for itself, as libjpeg meets them in the header: APP1
// until one gives the EXIF orientation, APP2 for the pieces of the ICC profile. Neither is
// kept as libjpeg keeps the segments it is asked to save: a file made of many would fill
// the memory before the picture is even counted.
#pragma once

#include <QByteArray>
#include <cstddef>

struct jpeg_decompress_struct;

namespace picture {

// The ICC profile's pieces, as APP2 segments carry them: "ICC_PROFILE", a NUL, the piece's
// number (1 to count) and the count, then the piece. They are kept up to kMaxProfileBytes;
// a profile past it, or with pieces that do not fit together (a count of none or another
// count than before, a number of none, past the count or seen before), is dropped, and the
// picture then shows as stored. A segment that is no piece leaves them as they are.
class IccPieces {
 public:
  // Real profiles are far smaller.
  static constexpr unsigned kMaxProfileBytes = 1 << 20;

  IccPieces() = default;
  IccPieces(const IccPieces&) = delete;
  IccPieces& operator=(const IccPieces&) = delete;
  ~IccPieces();

  // Whether an APP2 segment's payload of this length is worth reading: it can hold a piece,
  // and the profile is not dropped already.
  bool wants(std::size_t length) const;
  // Takes an APP2 segment's payload.
  void add(const unsigned char* payload, std::size_t length);
  // The profile, its pieces in order; empty when there is none whole.
  QByteArray profile() const;

 private:
  // The pieces, malloc'ed one after the other as they came (the marker readers run inside
  // libjpeg, where nothing may throw), and where each lies by its number.
  unsigned char* data_ = nullptr;
  unsigned size_ = 0;
  unsigned offset_[256] = {}, length_[256] = {};
  int count_ = 0;
  bool bad_ = false;
};

struct Markers {
  int orientation = 0;  // the EXIF orientation, once an APP1 segment gave one
  IccPieces icc;
  unsigned char segment[0xFFFF - 2];  // the payload of the segment being read
};

// Sets cinfo's readers of APP1 and APP2, which keep what they find in markers (reached
// through cinfo's client_data, which this sets).
void readMarkers(jpeg_decompress_struct& cinfo, Markers& markers);

}  // namespace picture
