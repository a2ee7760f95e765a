// libFuzzer target: JPEG bytes through the decoder entry point, the way the image
// control calls it. The input's length picks the options, so every input has one
// fixed run: at full size, fitted into a small control with incremental display,
// or at full size with incremental display.
#include <cstddef>
#include <cstdint>

#include "picture.h"

namespace {

// A broken promise of the decoder: stop here, so the fuzzer keeps the input.
void require(bool promise) {
  if (!promise) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  picture::LoadOptions options;
  const int mode = int(size % 3);
  if (mode == 1) options.fitInto = QSize(97, 61);
  QSize partialSize;
  int calls = 0;
  if (mode != 0) {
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
    loaded = picture::loadPictureFromMemory(bytes, "fuzz.jpg", options);
  } catch (const picture::PictureError&) {
    return 0;  // refused with a message: what a bad file should get
  }
  const QImage& image = loaded.image;
  require(!image.isNull() && image.format() == QImage::Format_RGB32);
  require(qint64(image.width()) * image.height() <= 100'000'000);
  // Decoded at most at full size, turned the same way as the picture's size says.
  require(image.width() <= loaded.size.width() && image.height() <= loaded.size.height());
  if (options.fitInto.isEmpty()) require(image.size() == loaded.size);
  require(partialSize.isEmpty() || partialSize == image.size());
  require(loaded.warnings >= 0 && calls >= 0);
  return 0;
}
