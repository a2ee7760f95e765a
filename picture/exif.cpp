/*
 * Finds the orientation, 1 to 8, in an Exif payload by walking the first directory of the TIFF
 * data inside it. Offsets count from the TIFF header, not from the payload's start, and 0 stands
 * for absent or unusable.
 */
#include "exif.h"

#include <cstdint>
#include <cstring>

namespace picture {

int exifOrientation(const unsigned char* data, std::size_t size) {
  static constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (size < sizeof kExifHeader || std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0)
    return 0;
  const unsigned char* tiff = data + sizeof kExifHeader;
  const std::size_t length = size - sizeof kExifHeader;
  if (length < 8) return 0;
  bool little;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    little = true;
  else if (tiff[0] == 'M' && tiff[1] == 'M')
    little = false;
  else
    return 0;
  // Callers check that [at, at + 2) or [at, at + 4) lies within the payload.
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  // u16 returns 32 unsigned bits, so the shift by 16 cannot overflow a signed int.
  auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
  };
  if (u16(2) != 42) return 0;
  const std::size_t ifd = u32(4);
  if (ifd + 2 > length) return 0;
  const std::size_t count = u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    // Checked per entry, so a directory cut short still yields an orientation found before the
    // cut.
    if (entry + 12 > length) return 0;
    if (u16(entry) != 0x0112) continue;
    const std::uint32_t kShort = 3;
    if (u16(entry + 2) != kShort) return 0;
    // Big-endian 00 06 00 00 gives 6 here; u32 would give 0x60000.
    const std::uint32_t value = u16(entry + 8);  // a SHORT sits at the start of the value field
    return value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

}  // namespace picture
