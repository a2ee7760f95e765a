#include "stepping.h"

namespace viewer {

int Target(Move move, int index, int count) {
  switch (move) {
    case Move::Back:
      return index - 1 < 0 ? count - 1 : index - 1;
    case Move::Forward:
      return index + 1 > count - 1 ? 0 : index + 1;
  }
  return index;
}

bool RepeatedFailure::Failed(int index) {
  const bool again = index == failed_;
  failed_ = index;
  return again;
}

}  // namespace viewer
