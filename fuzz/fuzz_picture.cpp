// libFuzzer target: JPEG bytes through the decoder the way the program decodes a file:
// read from a file piece by piece, fitted into the preview or the maximised viewer and
// coming out at the drawn size, the viewer's with incremental display. The input's length
// picks which, so every input has one fixed run. No full-size decode: the program never
// does one, and the limits it runs under (scripts/fuzz: -rss_limit_mb, -timeout) hold for
// what it does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "jpeg.h"
#include "picture.h"

namespace {

// A broken promise of the decoder: stop here, so the fuzzer keeps the input.
void require(bool promise) {
  if (!promise) __builtin_trap();
}

// The controls' sizes: the preview's, and the viewer's picture on a 1920 x 1080 screen.
const QSize kPreview(126, 143), kViewer(1912, 1017);

// The input as a file, read as the program reads one.
int fileOf(const std::uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("fuzz.jpg", MFD_CLOEXEC);
  require(fd >= 0 && ::ftruncate(fd, 0) == 0);
  require(::pwrite(fd, data, size, 0) == ssize_t(size) && ::lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  picture::LoadOptions options;
  const bool viewer = size % 2 == 1;
  options.fitInto = viewer ? kViewer : kPreview;
  options.drawnSize = true;
  QSize partialSize;
  int calls = 0;
  if (viewer) {
    options.progress = [&](const QImage& partial, const QRect& changed) {
      // Every call shows the one picture being filled; reading it must be safe.
      require(!partial.isNull() && partial.format() == QImage::Format_RGB32);
      require(!changed.isEmpty() && partial.rect().contains(changed));
      require(partialSize.isEmpty() || partial.size() == partialSize);
      partialSize = partial.size();
      const int w = partial.width(), h = partial.height();
      volatile QRgb sink = partial.pixel(0, 0) ^ partial.pixel(w - 1, h - 1);
      (void)sink;
      ++calls;
    };
  }
  picture::Picture loaded;
  try {
    loaded = picture::decodeJpegFile(fileOf(data, size), "fuzz.jpg", options);
  } catch (const picture::PictureError&) {
    return 0;  // refused with a message: what a bad file should get
  }
  const QImage& image = loaded.image;
  require(!image.isNull() && image.format() == QImage::Format_RGB32);
  // Exactly the size it is drawn at, the partial pictures too.
  require(image.size() == picture::fitRect(loaded.size, options.fitInto).size());
  require(partialSize.isEmpty() || partialSize == image.size());
  require(loaded.warnings >= 0 && calls >= 0);
  return 0;
}
