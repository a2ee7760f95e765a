/*
 * Builds synthetic JPEG pictures and folders as benchmark input, and judges whether a screen pixel
 * matches a colour. A picture starts as a brightness plane summed from random layers and shapes;
 * two coarse colour planes join it, and each row becomes RGB with noise and goes straight to
 * libjpeg. One generator, seeded from the spec, runs through all these steps, so the order of its
 * draws fixes the picture: a draw added or moved changes what follows.
 */
#include "photos.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// Takes the pixel as 0xRRGGBB and ignores the top byte. Each channel is judged alone and the limit
// is inclusive: against 100, values from 72 to 128 pass.
bool nearColour(std::uint32_t pixel, Rgb colour) {
  const int r = int(pixel >> 16 & 0xff), g = int(pixel >> 8 & 0xff), b = int(pixel & 0xff);
  constexpr int kTolerance = 28;
  return std::abs(r - colour.r) <= kTolerance && std::abs(g - colour.g) <= kTolerance &&
         std::abs(b - colour.b) <= kTolerance;
}

namespace {

class Random {
 public:
  // A xorshift state of zero would stay zero for good; the added 1 gives seed 0 the state 1.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [-1, 1).
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // The top 24 bits fit a float exactly: 0 to 2^24 - 1, over 2^23, stays just below 2, so 1 is
    // never returned.
    return float(state_ >> 40) / float(1 << 23) - 1.0f;
  }
  // Roughly normal, of deviation about 1.
  float normal() { return (next() + next() + next()) * 1.0f; }

 private:
  std::uint64_t state_;
};

// A grid of floats stored row by row, zero at first. Row numbers are not checked.
struct Plane {
  int width = 0, height = 0;
  std::vector<float> values;
  Plane(int w, int h) : width(w), height(h), values(std::size_t(w) * h) {}
  float* row(int y) { return values.data() + std::size_t(y) * width; }
  const float* row(int y) const { return values.data() + std::size_t(y) * width; }
};

// Where output coordinate i of n falls between two source samples of m.
struct Tap {
  int low, high;
  float weight;  // of high
};
// Lines up the centres of the samples, not their corners, and clamps at the ends. For n = 4 and m
// = 2 the positions are 0, 0.25, 0.75 and 1; the last has low = high = 1, so nothing past the end
// is read.
std::vector<Tap> taps(int n, int m) {
  std::vector<Tap> result(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float at = std::clamp((float(i) + 0.5f) * float(m) / float(n) - 0.5f, 0.0f, float(m - 1));
    const int low = int(at);
    result[std::size_t(i)] = {low, std::min(low + 1, m - 1), at - float(low)};
  }
  return result;
}

// Bilinear: blends along x in two source rows, then between the two results.
Plane enlarge(const Plane& source, int width, int height) {
  Plane out(width, height);
  const std::vector<Tap> xs = taps(width, source.width), ys = taps(height, source.height);
  for (int y = 0; y < height; ++y) {
    const Tap ty = ys[std::size_t(y)];
    const float* a = source.row(ty.low);
    const float* b = source.row(ty.high);
    float* o = out.row(y);
    for (int x = 0; x < width; ++x) {
      const Tap tx = xs[std::size_t(x)];
      const float top = a[tx.low] + (a[tx.high] - a[tx.low]) * tx.weight;
      const float bottom = b[tx.low] + (b[tx.high] - b[tx.low]) * tx.weight;
      o[x] = top + (bottom - top) * ty.weight;
    }
  }
  return out;
}

// Detail at every scale: from a coarse random grid, each level twice as fine as the one
// before, enlarged and given new detail of a smaller amplitude (the falling spectrum of
// natural scenes). From the fifth level on, the fine detail is stronger in some regions
// (foliage, fabric) than in others (sky, walls), as the mask says.
Plane scene(int width, int height, Random& random) {
  constexpr int kLevels = 8;
  // Full size over 2^(8 - level), rounded up: 6000 gives 24 at level 0, 750 at level 5 and 6000 at
  // level 8, so the last plane has the full size.
  const auto levelSize = [&](int level, int full) {
    return (full + (1 << (kLevels - level)) - 1) >> (kLevels - level);
  };
  Plane mask(levelSize(2, width), levelSize(2, height));
  // Gains lie between 0.1 and 2.3, so detail is calmed in places but not wiped out.
  for (float& v : mask.values) v = 1.2f + 1.1f * random.next();
  const Plane fullMask = enlarge(mask, width, height);

  Plane plane(levelSize(0, width), levelSize(0, height));
  float amplitude = 55;
  for (float& v : plane.values) v = amplitude * random.next();
  for (int level = 1; level <= kLevels; ++level) {
    plane = enlarge(plane, levelSize(level, width), levelSize(level, height));
    amplitude *= 0.8f;
    const bool masked = level >= 5;
    for (int y = 0; y < plane.height; ++y) {
      float* row = plane.row(y);
      // The mask is at full size; the finer levels sample it at their own scale.
      const float* m = fullMask.row(std::min(height - 1, y * height / plane.height));
      for (int x = 0; x < plane.width; ++x) {
        const float gain = masked ? m[std::min(width - 1, x * width / plane.width)] : 1.0f;
        row[x] += amplitude * gain * random.next();
      }
    }
  }
  return plane;
}

// Hard edges, as of buildings, branches and objects: flat-shifted rectangles and discs.
void addShapes(Plane& plane, Random& random) {
  for (int i = 0; i < 160; ++i) {
    // The cube favours small shapes: a draw in the middle gives 20 + 900 / 8, about 132, though
    // sizes reach almost 920.
    const float size = 20.0f + 900.0f * std::pow(0.5f + 0.5f * random.next(), 3.0f);
    const int cx = int((0.5f + 0.5f * random.next()) * float(plane.width));
    const int cy = int((0.5f + 0.5f * random.next()) * float(plane.height));
    const int w = int(size * (1.2f + random.next())), h = int(size * (1.2f + random.next()));
    const float shift = 30.0f * random.next();
    const bool disc = random.next() > 0;
    for (int y = std::max(0, cy - h / 2); y < std::min(plane.height, cy + h / 2); ++y) {
      float* row = plane.row(y);
      for (int x = std::max(0, cx - w / 2); x < std::min(plane.width, cx + w / 2); ++x) {
        if (disc) {
          const float dx = float(x - cx) / float(w / 2 + 1), dy = float(y - cy) / float(h / 2 + 1);
          if (dx * dx + dy * dy > 1) continue;
        }
        row[x] += shift;
      }
    }
  }
}

// Clamped before the cast, as a value past 255 would otherwise wrap round to dark.
JSAMPLE clamp8(float v) { return JSAMPLE(std::clamp(int(std::lround(v)), 0, 255)); }

// Owns libjpeg's compressor and the output file, so that both are released when writePhoto returns
// or throws. Not copyable, as cinfo points at the err beside it.
struct Compressor {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  std::FILE* file = nullptr;
  Compressor() {
    // Set first, as jpeg_create_compress already reports its errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
  }
  ~Compressor() {
    jpeg_destroy_compress(&cinfo);
    if (file) std::fclose(file);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

}  // namespace

void writePhoto(const std::string& path, const PhotoSpec& spec) {
  Random random(spec.seed);
  Plane light = scene(spec.width, spec.height, random);
  addShapes(light, random);
  // Colour varies slowly across a scene; a coarse grid of it, enlarged row by row.
  Plane blue(24, 16), red(24, 16);
  for (float& v : blue.values) v = 22 * random.next();
  for (float& v : red.values) v = 22 * random.next();
  // An eighth of the rows is enough for slow colour; the + 1 covers the last rows when the height
  // is no multiple of 8.
  const Plane cb = enlarge(blue, spec.width, spec.height / 8 + 1);
  const Plane cr = enlarge(red, spec.width, spec.height / 8 + 1);

  Compressor c;
  c.file = std::fopen(path.c_str(), "wb");
  if (!c.file) throw std::runtime_error("cannot write " + path);
  jpeg_stdio_dest(&c.cinfo, c.file);
  c.cinfo.image_width = JDIMENSION(spec.width);
  c.cinfo.image_height = JDIMENSION(spec.height);
  c.cinfo.input_components = 3;
  c.cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space set, and resets quality and scan settings, so the calls for those follow
  // it.
  jpeg_set_defaults(&c.cinfo);
  jpeg_set_quality(&c.cinfo, spec.quality, TRUE);
  if (spec.progressive) jpeg_simple_progression(&c.cinfo);
  jpeg_start_compress(&c.cinfo, TRUE);

  // For a width of 6000 the band is columns 2850 to 3149.
  const int bandLeft = spec.width / 2 - spec.width / 40,
            bandRight = spec.width / 2 + spec.width / 40;
  std::vector<JSAMPLE> row(std::size_t(spec.width) * 3);
  for (int y = 0; y < spec.height; ++y) {
    const float* l = light.row(y);
    const float* b = cb.row(y / 8);
    const float* r = cr.row(y / 8);
    JSAMPLE* out = row.data();
    for (int x = 0; x < spec.width; ++x, out += 3) {
      if (x >= bandLeft && x < bandRight) {
        // The noise stays within 4.5 of the band's colour, well inside the tolerance of
        // nearColour.
        out[0] = clamp8(float(spec.band.r) + 1.5f * random.normal());
        out[1] = clamp8(float(spec.band.g) + 1.5f * random.normal());
        out[2] = clamp8(float(spec.band.b) + 1.5f * random.normal());
        continue;
      }
      // Sensor noise: stronger in the light, weaker in the colour.
      const float lum = 118 + l[x];
      const float ly = lum + (2.5f + lum / 96) * random.normal();
      const float u = b[x] + 1.6f * random.normal(), v = r[x] + 1.6f * random.normal();
      // JPEG's usual conversion from YCbCr to RGB, with u and v as the blue and red differences
      // centred on 0.
      out[0] = clamp8(ly + 1.402f * v);
      out[1] = clamp8(ly - 0.344f * u - 0.714f * v);
      out[2] = clamp8(ly + 1.772f * u);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c.cinfo, rows, 1);
  }
  // Valid only once all image_height rows are written; the destructor of c closes the file
  // afterwards.
  jpeg_finish_compress(&c.cinfo);
}

void makeListing(const std::string& path, int n) {
  if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path);
  for (int i = 0; i < n; ++i) {
    // Folders come at 0, 100, 200 and so on: n = 250 gives 3 folders and 247 files.
    const bool folder = i % 100 == 0;
    const std::string name =
        path + '/' + (folder ? "Folder " : "IMG_") + std::to_string(i) + (folder ? "" : ".jpg");
    if (folder) {
      if (mkdir(name.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + name);
    } else {
      const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot make " + name);
      close(fd);
    }
  }
}
