// Where the pixels of a stored picture land in the upright one, for the EXIF orientations
// 1 to 8: 1 upright, 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a
// quarter clockwise, 7 transversed, 8 turned a quarter anticlockwise. Orientations 5 to 8
// turn the picture on its side: a stored row becomes a column.
#pragma once

#include <QRect>
#include <QSize>
#include <cstddef>

namespace picture {

// The size of the picture turned upright; turns an upright size back to the stored axes too.
QSize upright(QSize size, int orientation);

// Pixel (x, y) of the stored picture lands at origin + y * rowStep + x * colStep in the
// upright image, counted in pixels of a row of stride pixels.
struct Placement {
  std::ptrdiff_t origin, rowStep, colStep;
};
Placement placementOf(QSize stored, std::ptrdiff_t stride, int orientation);

// Where stored rows from..to-1 of a stored picture of this size lie in the upright picture.
QRect uprightRows(QSize stored, int orientation, int from, int to);

}  // namespace picture
