// Writes a set of small JPEG files into a folder: good ones of every kind the
// decoder takes and damaged or hostile ones made from them. The fuzzers' seed
// corpus, the soak and the end-to-end run use them.
//
//   quillora_fixtures FOLDER
#include <QDir>
#include <QList>
#include <cstdio>
#include <utility>

#include "fixtures.h"
#include "jpegtools.h"

using fixtures::JpegSpec;
using fixtures::makeJpeg;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath also makes missing parent folders and succeeds when the folder already exists, so the
  // program can be run again into the same one.
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  QList<std::pair<QString, QByteArray>> files;
  const auto add = [&files](const char* name, const QByteArray& bytes) {
    files.append({QString::fromUtf8(name), bytes});
  };
  // Kept by name because the damaged files further down are cut or patched from these same bytes;
  // a change here changes those too.
  const QByteArray baseline = makeJpeg({.width = 64, .height = 48});
  const QByteArray progressive = makeJpeg({.width = 64, .height = 48, .progressive = true});
  add("one.jpg", makeJpeg({.width = 120, .height = 90, .seed = 1}));
  add("two.jpg", makeJpeg({.width = 90, .height = 120, .seed = 2}));
  add("baseline.jpg", baseline);
  add("progressive.jpg", progressive);
  add("grayscale.jpg", makeJpeg({.width = 40, .height = 30, .grayscale = true}));
  add("grayscale-progressive.jpg",
      makeJpeg({.width = 40, .height = 30, .progressive = true, .grayscale = true}));
  add("tiny.jpg", makeJpeg({.width = 1, .height = 1}));
  add("strip.jpg", makeJpeg({.width = 300, .height = 2, .quality = 50}));
  add("quality-100.jpg", makeJpeg({.width = 33, .height = 17, .quality = 100}));
  // Starts at 2 because orientation 1 means no turn. The 24 x 16 picture is not square, so
  // orientations 5 to 8, which swap the sides, show as 16 x 24.
  for (int orientation = 2; orientation <= 8; ++orientation)
    add(qPrintable(QStringLiteral("orientation-%1.jpg").arg(orientation)),
        makeJpeg({.width = 24, .height = 16, .orientation = orientation}));
  add("orientation-6-progressive.jpg",
      makeJpeg({.width = 24, .height = 16, .progressive = true, .orientation = 6}));
  const unsigned char cmyk[4] = {10, 200, 30, 40};
  add("cmyk-adobe.jpg", jpegtools::flatCmykJpeg(cmyk, false, true));
  add("cmyk-plain.jpg", jpegtools::flatCmykJpeg(cmyk, false, false));
  add("ycck.jpg", jpegtools::flatCmykJpeg(cmyk, true, true));
  add("cut-half.jpg", baseline.left(baseline.size() / 2));
  add("cut-progressive.jpg", progressive.left(progressive.size() / 2));
  // The last two bytes are the EOI marker, so the scan data stays whole and just the end mark is
  // gone.
  add("no-eoi.jpg", baseline.left(baseline.size() - 2));
  add("cut-header.jpg", baseline.left(100));
  add("scans-120.jpg",
      jpegtools::withScans(makeJpeg({.width = 8, .height = 8, .progressive = true}), 120));
  // Claims 60000 x 60000, that is 3.6 billion pixels, over the data of a 64 x 48 picture. Both
  // sides must stay within 65535, the most the header's 16-bit fields can hold.
  add("huge-header.jpg", jpegtools::withFrameSize(baseline, 60000, 60000));
  add("empty.jpg", {});
  add("text.jpg", "hello, not a picture\n");
  for (const auto& [name, bytes] : files) fixtures::writeFile(folder.filePath(name), bytes);
  return 0;
}
