// The EXIF orientation tag, read from a JPEG's APP1 segment.
#pragma once

#include <cstddef>

namespace picture {

// The orientation (1..8) in IFD0 of an APP1 payload that starts with "Exif\0\0";
// 0 when the payload is not Exif, has no valid orientation tag or is damaged.
// Every read is checked against size: the payload comes from an untrusted file.
int exifOrientation(const unsigned char* data, std::size_t size);

}  // namespace picture
