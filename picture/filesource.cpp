/*
 * Feeds libjpeg from an open file descriptor, and separately reads a whole file into memory.
 * readThrough installs the callbacks; libjpeg then calls fillInput when its buffer runs out, and
 * skipInput refills through it too. What went wrong is left in FileSource for the caller to read
 * after the error exit.
 */
#include "filesource.h"

#include <jerror.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace picture {

namespace {

std::atomic<ReadFunction> readFunction = nullptr;

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
  auto* s = reinterpret_cast<FileSource*>(cinfo->src);
  if (s->abandon->now()) ERREXIT(cinfo, JERR_FILE_READ);
  // A byte past the limit is asked for, so that a file grown past it is told from one that
  // ends there.
  const auto wanted = std::size_t(std::min<long long>(kReadSize, s->limit + 1 - s->bytesRead));
  // Loaded once, so the null test and the call see the same pointer.
  const ReadFunction own = readFunction.load();
  ssize_t got;
  do {
    got = own ? own(s->fd, s->buffer, wanted) : ::read(s->fd, s->buffer, wanted);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    s->readError = errno;
    ERREXIT(cinfo, JERR_FILE_READ);
  }
  s->bytesRead += got;
  if (s->bytesRead > s->limit) {
    s->grewTooLarge = true;
    ERREXIT(cinfo, JERR_FILE_READ);
  }
  if (got == 0) {
    if (!s->readSome) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s->buffer[0] = 0xFF;
    s->buffer[1] = JPEG_EOI;
    // bytesRead is already updated, so these two made-up bytes are not counted as the file's.
    got = 2;
  }
  s->readSome = true;
  cinfo->src->next_input_byte = s->buffer;
  cinfo->src->bytes_in_buffer = std::size_t(got);
  return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  // With 100 bytes buffered and count 250, drops the 100, refills, then skips 150. Past the file's
  // end each refill still gives two bytes, so the loop ends.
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

}  // namespace

void setReadFunction(ReadFunction read) { readFunction = read; }

void readThrough(jpeg_decompress_struct& cinfo, FileSource& source) {
  // Zero bytes buffered makes libjpeg's first read call fillInput.
  source.manager = {nullptr,   0, initSource, fillInput, skipInput, jpeg_resync_to_restart,
                    termSource};
  cinfo.src = &source.manager;
}

bool readWhole(int fd, std::vector<unsigned char>& bytes) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    // pread leaves the file position alone, so fillInput's reads can carry on where they were.
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += std::size_t(n);
  }
  return true;
}

}  // namespace picture
