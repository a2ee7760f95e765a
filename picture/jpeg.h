// The JPEG decoder's entry for files, behind loadPicture.
#pragma once

#include <string>

#include "picture.h"

namespace picture {

// No picture file is read past this: the largest real JPEGs of cameras and scanners are far
// below it, and a file that grows while it is read stops here.
constexpr long long kMaxFileBytes = 256LL << 20;

// Decodes the JPEG file open for reading at fd, read piece by piece as it is decoded.
Picture decodeJpegFile(int fd, const std::string& displayName, const LoadOptions& options);

}  // namespace picture
