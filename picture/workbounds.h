// The work a JPEG file may make its decode do. A small hostile file can claim a large
// picture and then make libjpeg go over it again and again, scan after scan or interval
// after interval of nothing; a real file's work follows the picture and its bytes. The
// decoder counts what it does here, and stops where these bounds say.
#pragma once

namespace picture {

// Scans a file may have.
constexpr int kMaxScans = 100;
// The work of a file of several scans, in blocks visited: each scan visits the blocks of
// its components, each output pass every block. A real progressive photo visits each block
// about ten times with the passes shown on the way, whatever its size; a small file whose
// scans (runs of empty blocks, a few bytes each) visit a large picture's blocks again and
// again stops where the work passes that and what its bytes account for.
constexpr long long kVisitsPerBlock = 12;
constexpr long long kVisitsPerByte = 16;
// Restart intervals cut short that a file may have: a damaged one loses a few, and the
// decode goes on at the next; one of nothing but restart markers would be decoded from
// nothing, interval after interval.
constexpr int kMaxCutIntervals = 8;

class WorkBounds {
 public:
  // Whether a scan of this number (the first is 1) is one too many.
  static bool tooManyScans(int scanNumber) { return scanNumber > kMaxScans; }

  // A scan or an output pass visits this many blocks.
  void visit(long long blocks) { blockVisits_ += blocks; }
  // Whether the blocks visited so far pass the work a file of fileBytes bytes may cause
  // in a picture of pictureBlocks blocks.
  bool workEnded(long long pictureBlocks, long long fileBytes) const {
    return blockVisits_ > kVisitsPerBlock * pictureBlocks + kVisitsPerByte * fileBytes;
  }

  // Whether a file of fileBytes bytes could hold a picture of pictureBlocks blocks, as a
  // real photo's bytes do (a byte for every kVisitsPerByte blocks at the very least),
  // unlike a small file that claims a large picture.
  static bool bytesAccountFor(long long pictureBlocks, long long fileBytes) {
    return kVisitsPerByte * fileBytes >= pictureBlocks;
  }

  // A restart interval's data was cut short (its next restart marker came early): whether
  // the data ends there, as one more would be too many.
  bool cutEndsData() { return ++cutIntervals_ > kMaxCutIntervals; }

 private:
  long long blockVisits_ = 0;
  int cutIntervals_ = 0;
};

}  // namespace picture
