// The benchmark's inputs: photos like a camera's, each with a band of flat colour down
// its middle by which the screen shows that it is drawn, and folders of many entries.
#pragma once

#include <cstdint>
#include <string>

struct Rgb {
  int r, g, b;
};

// Whether two colours are within what JPEG coding and scaling change of a flat area.
bool nearColour(std::uint32_t pixel, Rgb colour);

struct PhotoSpec {
  int width = 6000;
  int height = 4000;
  bool progressive = false;
  int quality = 90;
  std::uint32_t seed = 1;
  Rgb band{};  // the colour of the band down the middle, a twentieth of the width
};

// Writes the photo with libjpeg's compressor: detail at every scale, edges and sensor
// noise, so that it codes and decodes at the cost of a real one.
void writePhoto(const std::string& path, const PhotoSpec& spec);

// A folder of n entries: 1 % of them sub-folders ("Folder N"), the rest empty files
// with JPEG names ("IMG_N.jpg").
void makeListing(const std::string& path, int n);
