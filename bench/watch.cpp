/*
 * Times what appears on the screen by reading a few lines of pixels over and over. findBand
 * locates a coloured band, bandSight and changeSight each pair lines with a test on their pixels,
 * and watch polls such a pair from a given start until it is shown or has settled. Waits give up
 * with an exception after a minute.
 */
#include "watch.h"

#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr auto kPatience = std::chrono::minutes(1);

[[noreturn]] void tooLong(const char* what) {
  throw std::runtime_error(std::string("waited a minute for ") + what);
}

// The longest run of pixels near the colour: its first index and its length.
std::pair<int, int> longestRun(const Pixels& pixels, Rgb colour) {
  // Of equal runs the first wins; without a match both results are 0.
  int best = 0, bestLength = 0, length = 0;
  for (int i = 0; i < int(pixels.size()); ++i) {
    length = nearColour(pixels[std::size_t(i)], colour) ? length + 1 : 0;
    if (length > bestLength) {
      bestLength = length;
      best = i - length + 1;
    }
  }
  return {best, bestLength};
}

}  // namespace

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Seen watch(const XServer& screen, const Sight& sight, Clock::time_point start, Until until,
           const char* what, std::chrono::milliseconds settle) {
  Seen seen;
  bool shown = false;
  Pixels last;
  Clock::time_point changed = start;
  for (auto next = Clock::now();;) {
    Pixels now = screen.read(sight.lines);
    const auto at = Clock::now();  // the screen showed this by now
    // last is empty at first, so the first pixels read count as a change.
    if (now != last) {
      changed = at;
      last = std::move(now);
    }
    if (!shown && sight.shown(last)) {
      shown = true;
      seen.shownMs = msBetween(start, at);
      if (until == Until::shown) return seen;
    }
    if (shown && at - changed >= settle) {
      // The time of the last change, not of this check: with a change at 120 ms and a settle of
      // 200 ms, watch returns at about 320 ms and reports 120.
      seen.settledMs = msBetween(start, changed);
      return seen;
    }
    if (at - start > kPatience) tooLong(what);
    // About every millisecond; after a late reading the next follows at once, not in a burst.
    next = std::max(next + std::chrono::milliseconds(1), at);
    std::this_thread::sleep_until(next);
  }
}

void waitUntil(const std::function<bool()>& ready, const char* what) {
  const auto deadline = Clock::now() + kPatience;
  while (!ready()) {
    if (Clock::now() > deadline) tooLong(what);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<Band> findBand(const XServer& screen, Rect area, Rgb colour) {
  const Line middle{area.x, area.y + area.height / 2, area.width, false};
  const auto [left, width] = longestRun(screen.read({middle}), colour);
  if (width < 3) return std::nullopt;
  const int x = area.x + left + width / 2;
  const auto [top, height] = longestRun(screen.read({{x, area.y, area.height, true}}), colour);
  if (height < area.height / 4) return std::nullopt;
  // One band width past the band's right edge, kept inside the area. With area.x = 0, left = 200
  // and width = 30 the band is columns 200 to 229 and this is 260.
  const int detailX = std::min(area.x + left + 2 * width, area.x + area.width - 1);
  return Band{x, area.y + top, area.y + top + height - 1, detailX};
}

Sight bandSight(const Band& band, Rgb colour) {
  // The rows at the picture's edges blend with what is around it.
  const int top = band.top + 2, length = band.bottom - band.top - 3;
  // Only the first line decides whether the band is shown; the second is read so that changes
  // beside the band still put off settling.
  return {{{band.x, top, length, true}, {band.detailX, top, length, true}},
          [length, colour](const Pixels& pixels) {
            int near = 0;
            for (int i = 0; i < length; ++i) near += nearColour(pixels[std::size_t(i)], colour);
            // A band of rows 100 to 299 gives a length of 196, of which 192 must match.
            return near >= length * 98 / 100;
          }};
}

Sight changeSight(const XServer& screen, std::vector<Line> lines) {
  // Read at once, so the sight must be made before the action whose effect it awaits.
  Pixels before = screen.read(lines);
  return {std::move(lines),
          [before = std::move(before)](const Pixels& now) { return now != before; }};
}
