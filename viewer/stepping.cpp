#include "stepping.h"

namespace viewer {

int Step(int index, int direction, int count) {
  const int next = index + direction;
  if (direction < 0 && next < 0) return count - 1;
  if (direction > 0 && next > count - 1) return 0;
  return next;
}

bool RepeatedFailure::Failed(int index) {
  const bool again = index == failed_;
  failed_ = index;
  return again;
}

}  // namespace viewer
