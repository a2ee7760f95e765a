/*
 * Renders JPEG test pictures in memory through libjpeg, writes them to disk and sets attributes on
 * files. A computed scene goes to the compressor row by row, one generator state running through
 * the rows, so equal specs give equal pixels. A failed write, attribute call or stat ends in
 * qFatal, so callers get no error value.
 */
#include "fixtures.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace fixtures {

namespace {

// A tiny deterministic generator, so fixtures are the same on every run.
std::uint32_t nextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  // The low bits of such a generator have short periods (the lowest just alternates), so they are
  // dropped.
  return state >> 8;
}

void fillRow(const JpegSpec& spec, int y, std::vector<unsigned char>& row, std::uint32_t& rnd) {
  const int comps = spec.grayscale ? 1 : 3;
  if (spec.flat) {
    // Shifts of 16, 8 and 0 pick red, green and blue in turn: 0x102030 fills the row with 0x10,
    // 0x20, 0x30 repeated.
    for (int x = 0; x < spec.width * comps; ++x)
      row[x] = (unsigned char)(*spec.flat >> (16 - 8 * (x % 3)));
    return;
  }
  const double cx = spec.width * 0.6, cy = spec.height * 0.4;
  const double radius = std::max(1, std::min(spec.width, spec.height) / 4);
  for (int x = 0; x < spec.width; ++x) {
    const double fx = double(x) / std::max(1, spec.width - 1);
    const double fy = double(y) / std::max(1, spec.height - 1);
    double r = 60 + 150 * fy, g = 90 + 100 * fx, b = 200 - 120 * fy;  // sky-like gradient
    const double d = std::hypot(x - cx, y - cy);
    if (d < radius) {  // a bright disc, like a sun or a face
      r = 240;
      g = 200 - 40 * d / radius;
      b = 80;
    }
    if (y > spec.height * 0.7) {  // ground with texture
      r = 70 + 30 * std::sin(x * 0.05 + spec.seed);
      g = 110 + 40 * std::cos(y * 0.07);
      b = 50;
    }
    // With noise 8 the remainder is 0..16 and the offset -8..8; with 0 both are 0. The channels
    // share one draw, so it shifts brightness, not hue.
    const int noise = int(nextRandom(rnd) % unsigned(2 * spec.noise + 1)) - spec.noise;
    auto clamp = [](double v) { return (unsigned char)std::lround(std::clamp(v, 0.0, 255.0)); };
    if (comps == 1) {
      row[x] = clamp(0.3 * r + 0.59 * g + 0.11 * b + noise);
    } else {
      row[3 * x] = clamp(r + noise);
      row[3 * x + 1] = clamp(g + noise);
      row[3 * x + 2] = clamp(b + noise);
    }
  }
}

// APP1 "Exif" segment holding one IFD0 entry: the orientation tag (0x0112), big-endian TIFF.
std::vector<unsigned char> exifOrientation(int orientation) {
  // The IFD0 offset counts from the first 'M', not from the Exif header. A SHORT sits at the left
  // of its four-byte field: orientation 6 becomes 0, 6, 0, 0.
  return {'E', 'x', 'i', 'f', 0, 0,                       // Exif header
          'M', 'M', 0, 42, 0, 0, 0, 8,                    // TIFF header, IFD0 at 8
          0, 1,                                           // one entry
          0x01, 0x12, 0, 3, 0, 0, 0, 1,                   // orientation, SHORT, count 1
          0, (unsigned char)orientation, 0, 0,            // value
          0, 0, 0, 0};                                    // no next IFD
}

}  // namespace

QByteArray makeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);  // the fixtures are always valid, so the default exit is fine
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = spec.width;
  cinfo.image_height = spec.height;
  cinfo.input_components = spec.grayscale ? 1 : 3;
  cinfo.in_color_space = spec.grayscale ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  // Must follow jpeg_set_defaults, which gives the luma of a colour picture 2x2 sampling against
  // 1x1 chroma. Lowering only luma's vertical factor leaves 2x1, which is 4:2:2.
  if (spec.fullChroma) {
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  if (spec.halfChromaAcross) cinfo.comp_info[0].v_samp_factor = 1;
  cinfo.restart_in_rows = spec.restartRows;
  cinfo.restart_interval = spec.restartRows ? 0 : unsigned(spec.restartMcus);
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // libjpeg takes extra markers only between jpeg_start_compress and the first scanline.
  if (spec.orientation > 0) {
    const auto exif = exifOrientation(spec.orientation);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), exif.size());
  }
  if (!spec.iccProfile.isEmpty())
    jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(spec.iccProfile.constData()),
                           unsigned(spec.iccProfile.size()));
  std::vector<unsigned char> row(spec.width * cinfo.input_components);
  // Carried on from row to row; restarting it for each row would repeat the same noise down the
  // picture.
  std::uint32_t rnd = spec.seed;
  while (cinfo.next_scanline < cinfo.image_height) {
    fillRow(spec, cinfo.next_scanline, row, rnd);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and its size are final only after jpeg_finish_compress. Destroying the compressor
  // does not free it, so it is copied here and then freed.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    qFatal("cannot write fixture %s", qPrintable(path));
}

void writeJpeg(const QString& path, const JpegSpec& spec) { writeFile(path, makeJpeg(spec)); }

void setDosAttrib(const QString& path, std::uint32_t word) {
  // The word 0x21 is stored as four characters; value.size() leaves out the terminating zero.
  const QByteArray value = "0x" + QByteArray::number(word, 16);
  const QByteArray p = QFile::encodeName(path);
  if (setxattr(p.constData(), "user.DOSATTRIB", value.constData(), value.size(), 0) != 0)
    qFatal("cannot set user.DOSATTRIB on %s", p.constData());
}

void waitForTheClockToPass(const QString& path) {
  struct stat st;
  if (stat(QFile::encodeName(path).constData(), &st) != 0) qFatal("cannot stat %s", qPrintable(path));
  for (;;) {
    timespec now;
    // The precise clock can run ahead of the coarse tick and would end the wait too early. Equal
    // times keep waiting, since a change within the same tick could get the same stamp.
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > st.st_ctim.tv_sec ||
        (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace fixtures
