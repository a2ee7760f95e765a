// The source a decode reads its file through: the file open at fd, read with read() in
// pieces of kReadSize as libjpeg asks for them, never past its limit. As libjpeg's own
// sources do, an empty file is an error, and the end of the file a warning and an
// end-of-picture marker, so that a file cut short shows what it holds. A read that fails,
// a file grown past the limit and abandoned work stop the decode through libjpeg's error
// exit; the source records which it was.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <vector>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

namespace picture {

constexpr std::size_t kReadSize = 64 << 10;

// The flag of work that may be dropped, and whether it was seen set: the reads and the
// decoder's loops stop at the same flag.
struct Abandon {
  const std::atomic<bool>* flag;
  bool seen;
  // Whether the work is abandoned: the flag is set now, or was seen set before.
  bool now() {
    if (flag && flag->load(std::memory_order_relaxed)) seen = true;
    return seen;
  }
};

// Only C objects: libjpeg's error exit jumps across the reads.
struct FileSource {
  jpeg_source_mgr manager;  // first: libjpeg's calls find the source through cinfo->src
  int fd;
  JOCTET* buffer;  // of kReadSize bytes
  Abandon* abandon;
  long long limit;  // of the bytes read
  bool readSome;    // whether any byte of the file came
  int readError;    // the errno of a failed read
  long long bytesRead;
  bool grewTooLarge;  // the file grew past the limit while it was read
};

// Makes cinfo read through source, whose fd, buffer, abandon and limit are set.
void readThrough(jpeg_decompress_struct& cinfo, FileSource& source);

// Fills bytes from the start of the file at fd; false when a read fails or the file ends
// first.
bool readWhole(int fd, std::vector<unsigned char>& bytes);

// The read the sources make: ::read, unless a test puts in one that stalls or trickles, as
// a share that stopped answering or slow media does; nullptr puts ::read back.
using ReadFunction = ssize_t (*)(int fd, void* buffer, std::size_t size);
void setReadFunction(ReadFunction read);

}  // namespace picture
