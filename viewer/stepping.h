// The viewer's stepping rule, on indices alone (no window, no list): one step forward
// past the last entry comes to the first, one step back before the first comes to the
// last; Home and End go to the ends; and a slide show that fails twice running on one
// entry stops.
#pragma once

namespace viewer {

enum class Move { Back, Forward, First, Last };

// The entry a move from index lands on in a list of count entries. A step wraps only at
// the end it crosses: an index left beyond a list that shrank steps forward to the first
// entry and back by one.
int Target(Move move, int index, int count);

// The move expected after this one, whose picture is decoded ahead: a step again the same
// way; from an end the walk can only go on inward (forward from the first, back from the
// last).
Move Onward(Move move);

// A slide-show tick that fails on the entry the tick before failed on, with no picture
// shown in between, makes no progress: the show stops, its error reported once already.
class RepeatedFailure {
 public:
  // A picture was shown: the next failure is a first one.
  void Shown() { failed_ = -1; }
  // A tick failed on entry index; true when it is the same failure again.
  bool Failed(int index);

 private:
  int failed_ = -1;
};

}  // namespace viewer
