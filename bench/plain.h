// The references: what plain use of the libraries costs for the same work.
#pragma once

#include <string>
#include <vector>

// The DCT scale n/8 our decoder takes for a picture of width x height drawn into a
// control of boxWidth x boxHeight: fitted with its aspect kept and never enlarged, the
// smallest of 1/8, 2/8 and 4/8 that covers the drawn size, else 8/8.
int scaleFor(int width, int height, int boxWidth, int boxHeight);

// The whole file in one buffer, as a simple tool reads it before decoding.
std::vector<unsigned char> readWhole(const std::string& path);

// libjpeg-turbo's plain decode of a JPEG file's bytes as a simple tool makes it: decoded at
// scale num/8 into one buffer of 4-byte pixels in the display's order (JCS_EXT_BGRA), as
// many rows per call as libjpeg gives.
void plainDecode(const std::vector<unsigned char>& file, int num);

// One pass over a folder: readdir, fstatat and the DOS attribute of each entry.
void plainListing(const std::string& folder);
