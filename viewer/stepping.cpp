/*
 * Plain index arithmetic for wrapping moves, plus a one-value memory of the last failed index.
 */
#include "stepping.h"

namespace viewer {

int Target(Move move, int index, int count) {
  // An empty list still yields an index: from 0, Forward gives 0 and Back -1, so callers must
  // check the range.
  switch (move) {
    case Move::Back:
      return index - 1 < 0 ? count - 1 : index - 1;
    case Move::Forward:
      return index + 1 > count - 1 ? 0 : index + 1;
    case Move::First:
      return 0;
    case Move::Last:
      return count - 1;
  }
  return index;
}

Move Onward(Move move) {
  switch (move) {
    case Move::First:
      return Move::Forward;
    case Move::Last:
      return Move::Back;
    default:
      return move;
  }
}

bool RepeatedFailure::Failed(int index) {
  const bool again = index == failed_;
  failed_ = index;
  return again;
}

}  // namespace viewer
