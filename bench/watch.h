// Watching the screen after an input: when the expected picture shows, and when the
// screen has stopped changing.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "photos.h"
#include "process.h"
#include "xserver.h"

double msBetween(Clock::time_point from, Clock::time_point to);

// What to read of the screen, and the state of it that shows what is awaited.
struct Sight {
  std::vector<Line> lines;
  std::function<bool(const Pixels&)> shown;
};

struct Seen {
  double shownMs = 0;    // from the start to the first reading that showed it
  double settledMs = 0;  // from the start to the first reading of the final state
};

enum class Until { shown, settled };

// Reads the sight's lines about every millisecond from now on, until it shows, or (settled)
// until it has shown and the lines then stayed unchanged for the settle time. Throws, naming
// what, when that takes more than a minute.
Seen watch(const XServer& screen, const Sight& sight, Clock::time_point start, Until until,
           const char* what, std::chrono::milliseconds settle = std::chrono::milliseconds(500));

// Waits, asking every 10 ms for up to a minute, until ready() holds.
void waitUntil(const std::function<bool()>& ready, const char* what);

// Where a test photo is drawn: the band down its middle, as found on the screen.
struct Band {
  int x, top, bottom;  // the band's middle column; its first and last row
  int detailX;         // a column through the photo's detail beside the band
};

// The band of that colour in the area, if the area shows it.
std::optional<Band> findBand(const XServer& screen, Rect area, Rgb colour);

// The band's column and the detail column; shown when the band's colour fills its
// column from top to bottom.
Sight bandSight(const Band& band, Rgb colour);

// The lines; shown as soon as they differ from what they show now.
Sight changeSight(const XServer& screen, std::vector<Line> lines);
