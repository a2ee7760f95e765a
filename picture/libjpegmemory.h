// What libjpeg allocates for a decode, counted from the file's header before anything large
// is allocated: the decoder claims it from the memory budget and holds libjpeg to it.
#pragma once

#include <cstddef>

struct jpeg_decompress_struct;

namespace picture {

// What libjpeg allocates to decode with the settings in cinfo (its header read and its
// output dimensions calculated): the coefficients of the whole picture when it decodes in
// buffered-image mode, its sample rows, and its tables and small objects.
std::size_t libjpegBytes(const jpeg_decompress_struct& cinfo);

}  // namespace picture
