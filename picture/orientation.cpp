/*
 * Maps stored pixels and rows to their upright places by arithmetic alone; orientation must be 1
 * to 8, as it indexes a table unchecked.
 */
#include "orientation.h"

namespace picture {

QSize upright(QSize size, int orientation) { return orientation >= 5 ? size.transposed() : size; }

Placement placementOf(QSize stored, std::ptrdiff_t stride, int orientation) {
  const std::ptrdiff_t lastX = stored.width() - 1, lastY = stored.height() - 1;
  // Orientation 6, stored 3 by 2, stride 2: pixel (2, 1) lands at 1 - 1 + 2 * 2 = 4, the start of
  // the third upright row.
  const Placement placements[] = {
      {0, stride, 1},                         // 1
      {lastX, stride, -1},                    // 2
      {lastY * stride + lastX, -stride, -1},  // 3
      {lastY * stride, -stride, 1},           // 4
      {0, 1, stride},                         // 5
      {lastY, -1, stride},                    // 6
      {lastX * stride + lastY, -1, -stride},  // 7
      {lastX * stride, 1, -stride},           // 8
  };
  return placements[orientation - 1];
}

QRect uprightRows(QSize stored, int orientation, int from, int to) {
  const int o = orientation;
  // These run stored rows backwards: of 10, rows 0 to 3 start at 6.
  const int first = o == 3 || o == 4 || o == 6 || o == 7 ? stored.height() - to : from;
  return o >= 5 ? QRect(first, 0, to - from, stored.width())
                : QRect(0, first, stored.width(), to - from);
}

}  // namespace picture
