// The JPEG decoder's entries, behind loadPicture and loadPictureFromMemory.
#pragma once

#include <cstddef>
#include <string>

#include "picture.h"

struct jpeg_decompress_struct;

namespace picture {

// No picture file is read past this: the largest real JPEGs of cameras and scanners are far
// below it, and a file that grows while it is read stops here.
constexpr long long kMaxFileBytes = 256LL << 20;

// Decodes the JPEG file open for reading at fd, read piece by piece as it is decoded.
Picture decodeJpegFile(int fd, const std::string& displayName, const LoadOptions& options);

// What libjpeg allocates for a decode as set up in cinfo: the decoder claims it from the
// budget and holds libjpeg to it. libjpegBytes everywhere but in tests of that hold.
using LibjpegEstimate = std::size_t (*)(const jpeg_decompress_struct& cinfo);

// Decodes JPEG bytes held in memory, as loadPictureFromMemory does, with this estimate.
Picture decodeJpegBytes(const QByteArray& bytes, const std::string& displayName,
                        const LoadOptions& options, LibjpegEstimate estimate);

}  // namespace picture
