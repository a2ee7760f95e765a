// The JPEG decoder's entry for files, behind loadPicture.
#pragma once

#include <string>

#include "picture.h"

namespace picture {

// Decodes the JPEG file open for reading at fd, read piece by piece as it is decoded.
Picture decodeJpegFile(int fd, const std::string& displayName, const LoadOptions& options);

}  // namespace picture
