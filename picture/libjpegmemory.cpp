#include "libjpegmemory.h"

#include <algorithm>
#include <cstdint>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

namespace picture {

namespace {

std::uint64_t roundUp(std::uint64_t n, std::uint64_t multiple) {
  return (n + multiple - 1) / multiple * multiple;
}

}  // namespace

std::size_t libjpegBytes(const jpeg_decompress_struct& cinfo) {
  std::uint64_t bytes = 1 << 20;  // tables, the entropy decoder's state, small objects
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    if (cinfo.buffered_image) {
      // The whole picture's coefficients, in rows of whole MCUs.
      bytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
               roundUp(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
    }
#if JPEG_LIB_VERSION >= 70
    const std::uint64_t scaledWidth = comp.DCT_h_scaled_size, scaledHeight = comp.DCT_v_scaled_size;
#else
    const std::uint64_t scaledWidth = comp.DCT_scaled_size, scaledHeight = comp.DCT_scaled_size;
#endif
    // Its sample rows: the main buffer's row groups with their context, and the upsampler's.
    bytes +=
        4 * std::uint64_t(comp.width_in_blocks) * scaledWidth * comp.v_samp_factor * scaledHeight;
  }
  // The upsampled rows of the whole width, before the colour conversion.
  bytes += 2 * std::uint64_t(cinfo.output_width) * cinfo.num_components * cinfo.max_v_samp_factor;
  return std::size_t(std::min<std::uint64_t>(bytes, SIZE_MAX));
}

}  // namespace picture
