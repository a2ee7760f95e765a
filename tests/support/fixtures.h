// Fixtures the tests and the benchmark make for themselves: JPEG files written
// through libjpeg's compressor, and DOS attribute words on real files.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace fixtures {

struct JpegSpec {
  int width = 64;
  int height = 48;
  bool progressive = false;
  int quality = 85;
  int orientation = 0;  // EXIF orientation 1..8 written into an APP1 segment; 0 writes none
  bool grayscale = false;
  std::uint32_t seed = 1;  // varies the content, so files of the same size differ
  int noise = 8;           // each pixel's levels are off by up to this much either way
  // One colour all over (0xRRGGBB, of a colour picture) instead of the photo-like content.
  std::optional<std::uint32_t> flat = {};
  QByteArray iccProfile = {};  // written as libjpeg writes a colour profile, when not empty
  bool fullChroma = false;     // 4:4:4, as cjpeg -sample 1x1 writes it; else 4:2:0
  bool halfChromaAcross = false;  // 4:2:2: the chroma halved across only
  int restartRows = 0;         // a restart interval of this many MCU rows; 0: none
  int restartMcus = 0;         // without restartRows: a restart interval of this many MCUs
};

// Photo-like content (smooth gradients, a few shapes and some noise), so the
// compressed size and decode time resemble a real photo's.
QByteArray makeJpeg(const JpegSpec& spec);

// Writes bytes to a file, creating it; fails the calling test through qFatal on error.
void writeFile(const QString& path, const QByteArray& bytes);
void writeJpeg(const QString& path, const JpegSpec& spec);

// Gives an entry the attribute word the way Windows-compatibility layers store it
// (the extended attribute user.DOSATTRIB holding "0x..").
void setDosAttrib(const QString& path, std::uint32_t word);

// Waits until the real-time clock has passed the entry's last change, so that a change
// made after this shows in its times (they have the file system clock's coarse tick).
void waitForTheClockToPass(const QString& path);

}  // namespace fixtures
