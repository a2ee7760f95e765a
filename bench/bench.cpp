// The benchmark: runs the built program as a process of its own, under the X server and
// window manager that scripts/bench starts, puts input in as a user does (XTest), and
// times each figure from the input to the screen's pixels, beside its reference and the
// peers, all timed in the same run. One line per figure, medians of the runs:
//   name  ours=...  ref=...  ratio=...  target=...
// Usage: quillora_bench [runs] [figure...]   runs: 9 unless given; figures: all unless
// named (open, open-progressive, preview, step, step-rapid, step-ahead, step-back,
// step-held, frozen-longest, progressive, list, start, memory, peers); a figure runs with
// the others of its group.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "photos.h"
#include "pinger.h"
#include "plain.h"
#include "process.h"
#include "watch.h"
#include "xserver.h"

namespace {

using std::chrono::milliseconds;

constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

// Where the layouts place what the benchmark clicks and reads, in client coordinates.
namespace layout {
constexpr int kMainClientHeight = 171;  // the main window's, under its menu bar
constexpr int kListTop = 24, kItemHeight = 13, kListFrame = 2;
constexpr int kFolderListLeft = 3, kFolderListWidth = 157;        // ListBox1
constexpr int kFileListLeft = 163, kFileListWidth = 153;          // ListBox2
constexpr Rect kPreview{320, 24, 126, 143};                       // Image1
constexpr int kCountLeft = 208, kCountTop = 8, kCountWidth = 60;  // Label7, grown by its caption
constexpr int kViewerBarHeight = 27;                              // Form2's CoolBar1
constexpr int kImageWidthLess = 8;                          // Image1, as wide as its form less this
constexpr int kNextX = 43, kPreviousX = 19, kButtonY = 11;  // SpeedButton2, SpeedButton1
}  // namespace layout

struct Point {
  int x, y;
};

struct Photo {
  std::string name, path;
  Rgb band;
};

struct Inputs {
  std::string baseline, progressive, lists, held;  // the drives D: of the figures
  std::string scratch;                             // a file's copy, outside the drives
  // held: 20 links to the baseline photos in turn, then one of a colour of its own, which
  // only the last of 20 steps from the first shows.
  std::vector<Photo> baselinePhotos, progressivePhotos, heldPhotos;
  std::string log;  // the programs' output
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printFigure(const char* name, double ours, double ref, const char* unit, double target,
                 const std::string& note = "") {
  std::printf("%-26s ours=%.1f %s  ref=%.1f %s  ratio=%.2f  target=%.2f%s\n", name, ours, unit, ref,
              unit, ours / ref, target, note.c_str());
  std::fflush(stdout);
}

// A figure whose reference could not run on this machine.
void printUnmeasured(const char* name, double ours, const char* unit, const std::string& why) {
  std::printf("%-26s ours=%.1f %s  ref: cannot run here (%s)\n", name, ours, unit, why.c_str());
  std::fflush(stdout);
}

int cores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// The step and list targets hold from 4 cores; fewer leave less to share.
double coreTarget(double fromFour, double belowFour) { return cores() < 4 ? belowFour : fromFour; }

void say(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

double timeMs(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return msBetween(start, Clock::now());
}

void pause(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// --- the program's windows ----------------------------------------------------------------

// The environment the program runs in: D: at the folder given, on this X server.
std::vector<std::string> onDrive(const std::string& drive) {
  return {"QUILLORA_DRIVES=D=" + drive, "QT_QPA_PLATFORM=xcb"};
}

Child startQuillora(const Inputs& in, const std::string& drive,
                    const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> argv{QUILLORA_BENCH_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Child(argv, onDrive(drive), in.log);
}

Rect waitForWindow(const XServer& screen, const Child& child, const std::string& title) {
  std::optional<Rect> found;
  const std::string what = "the window \"" + title + "\"";
  waitUntil(
      [&] {
        found = screen.findWindow(child.pid(), [&](const std::string& t) { return t == title; });
        return found.has_value();
      },
      what.c_str());
  return *found;
}

// n rows across the area, evenly spaced.
std::vector<Line> rowsOf(Rect area, int n) {
  std::vector<Line> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back({area.x, area.y + area.height * i / (n + 1), area.width, false});
  return rows;
}

// Waits until the lines have not changed for half a second.
void settle(const XServer& screen, std::vector<Line> lines, const char* what) {
  watch(screen, {std::move(lines), [](const Pixels&) { return true; }}, Clock::now(),
        Until::settled, what);
}

// The main window: a control's point given in its layout's coordinates.
struct MainWindow {
  Rect client;
  Point at(int left, int top) const {
    return {client.x + left, client.y + client.height - layout::kMainClientHeight + top};
  }
  Point entry(int listLeft, int index) const {
    return at(listLeft + 30, layout::kListTop + layout::kListFrame + layout::kItemHeight * index +
                                 layout::kItemHeight / 2);
  }
  Line entryRow(int listLeft, int listWidth, int index) const {
    const Point p = at(listLeft, entry(listLeft, index).y - at(0, 0).y);
    return {p.x, p.y, listWidth, false};
  }
  Rect preview() const {
    const Point p = at(layout::kPreview.x, layout::kPreview.y);
    return {p.x, p.y, layout::kPreview.width, layout::kPreview.height};
  }
};

MainWindow waitForMainWindow(const XServer& screen, const Child& child) {
  const MainWindow main{waitForWindow(screen, child, "Quillora")};
  settle(screen, rowsOf(main.client, 9), "the main window to be drawn");
  return main;
}

Band waitForBand(const XServer& screen, Rect area, const Photo& photo) {
  Band band{};
  const std::string what = photo.name + " to be drawn";
  waitUntil(
      [&] {
        const std::optional<Band> found = findBand(screen, area, photo.band);
        if (found) band = *found;
        return found.has_value();
      },
      what.c_str());
  settle(screen, bandSight(band, photo.band).lines, what.c_str());
  return band;
}

// The DCT scale our decoder takes for the size the band shows the photo drawn at.
int scaleOf(const Band& band) {
  const int height = band.bottom - band.top + 1;
  return scaleFor(kPhotoWidth, kPhotoHeight, height * kPhotoWidth / kPhotoHeight, height);
}

// A click, or a key, as the user gives it, watched from just before it is sent.
Seen click(const XServer& screen, Point at, const Sight& sight, Until until, const char* what,
           milliseconds settle = milliseconds(500), int times = 1) {
  screen.moveTo(at.x, at.y);
  const auto start = Clock::now();
  screen.click(times);
  return watch(screen, sight, start, until, what, settle);
}

// The viewer's picture area: its client area under the tool bar.
Rect pictureArea(Rect client) {
  return {client.x, client.y + layout::kViewerBarHeight, client.width,
          client.height - layout::kViewerBarHeight};
}

struct Viewer {
  Band band;
  Point next, previous;
  unsigned long window;
};

// Opens the viewer as a user does: a click on the first file of the list, and when its
// preview is there a double-click on it; waits until the viewer shows it.
Viewer openViewer(const XServer& screen, const Child& child, const MainWindow& main,
                  const Photo& first) {
  screen.moveTo(main.entry(layout::kFileListLeft, 0).x, main.entry(layout::kFileListLeft, 0).y);
  screen.click();
  waitForBand(screen, main.preview(), first);
  pause(500);  // the double-click is not taken for the second click of one
  screen.click(2);
  const Rect client = waitForWindow(screen, child, "D:\\" + first.name);
  return {waitForBand(screen, pictureArea(client), first),
          {client.x + layout::kNextX, client.y + layout::kButtonY},
          {client.x + layout::kPreviousX, client.y + layout::kButtonY},
          client.window};
}

// Quillora on a drive, its viewer open on the first photo.
struct ViewerRun {
  Child quillora;
  Viewer viewer;
  ViewerRun(const XServer& screen, const Inputs& in, const std::string& drive, const Photo& first)
      : quillora(startQuillora(in, drive)),
        viewer(openViewer(screen, quillora, waitForMainWindow(screen, quillora), first)) {}
};

std::string plainNote(const Band& band, const char* how) {
  return "  (ref: plain decode at " + std::to_string(scaleOf(band)) + "/8, " + how + ")";
}

// Replaces the file by a copy of itself: the same bytes under a new inode, so that what the
// program decoded ahead or kept of it is stale, and its next load decodes the file.
void renew(const std::string& path, const std::string& scratch) {
  std::filesystem::copy_file(path, scratch, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(scratch, path);
}

// --- the figures -------------------------------------------------------------------------

// "-->" onto a photo neither decoded ahead nor kept, interleaved with the plain decode of
// that file. The viewer stands on the first photo after a step back; "-->" goes to the
// second, and "<--" (not timed) returns. The pause lets the decoding ahead end, so that it
// does not compete with what is timed; then the second photo's file is renewed, as the one
// just left it would be kept otherwise.
struct ColdSteps {
  std::vector<double> shown, settled, decode, readAndDecode;
};
ColdSteps coldSteps(const XServer& screen, const Inputs& in, const Viewer& viewer,
                    const std::vector<Photo>& photos, int runs) {
  const Sight second = bandSight(viewer.band, photos[1].band);
  const Sight first = bandSight(viewer.band, photos[0].band);
  click(screen, viewer.next, second, Until::settled, "the second photo");
  click(screen, viewer.previous, first, Until::settled, "the first photo");
  ColdSteps steps;
  for (int i = 0; i <= runs; ++i) {
    pause(1000);
    renew(photos[1].path, in.scratch);
    double decode = 0;
    const double readAndDecode = timeMs([&] {
      const std::vector<unsigned char> file = readWhole(photos[1].path);
      decode = timeMs([&] { plainDecode(file, scaleOf(viewer.band)); });
    });
    // A second's rest counts as finished: no pass of a progressive photo takes so long.
    const Seen seen =
        click(screen, viewer.next, second, Until::settled, "the step", std::chrono::seconds(1));
    click(screen, viewer.previous, first, Until::settled, "the step back");
    if (i == 0) continue;  // the first run warms the caches
    steps.shown.push_back(seen.shownMs);
    steps.settled.push_back(seen.settledMs);
    steps.decode.push_back(decode);
    steps.readAndDecode.push_back(readAndDecode);
  }
  return steps;
}

// Right held down over the photos: 20 presses 30 ms apart, as the keyboard repeats them,
// then the time from the last press to its photo drawn. Meanwhile the window manager's
// pings are timed: the longest wait for an answer is how long the window froze.
void figureHeld(const XServer& screen, const Inputs& in, int runs, double step) {
  const std::vector<Photo>& photos = in.heldPhotos;
  std::vector<double> held, frozen;
  for (int i = 0; i < runs; ++i) {
    const ViewerRun run(screen, in, in.held, photos[0]);
    pause(1200);  // the photo looked at: the next one is decoded ahead
    const Sight last = bandSight(run.viewer.band, photos.back().band);
    Pinger pinger(run.viewer.window);
    pause(100);
    // Each press whole: XTest presses of a key already down are partly dropped by the
    // server, where the keyboard's own repeat would send every one.
    Clock::time_point lastPress;
    for (int press = 0; press < 20; ++press) {
      if (press) pause(30);
      lastPress = Clock::now();
      screen.key("Right");
    }
    held.push_back(
        watch(screen, last, lastPress, Until::shown, "the photo of the last press").shownMs);
    pause(300);
    frozen.push_back(pinger.stop());
  }
  printFigure("step held", median(held), step, "ms", 1.5,
              "  (ref: our step; 20 presses 30 ms apart, the last to its photo)");
  printFigure("frozen longest", median(frozen), 100, "ms", 1.0,
              "  (ref: the goal; the longest wait for an answer to _NET_WM_PING)");
}

// The first "<--" after five "-->", each photo looked at a while: onto the photo just left.
void figureStepBack(const XServer& screen, const Inputs& in, int runs) {
  const std::vector<Photo>& photos = in.heldPhotos;
  const ViewerRun run(screen, in, in.held, photos[0]);
  std::size_t shown = 0;
  const auto step = [&](Point button, std::size_t to, const char* what) {
    pause(800);  // a user looking at the photo
    shown = to % photos.size();
    return click(screen, button, bandSight(run.viewer.band, photos[shown].band), Until::shown,
                 what);
  };
  std::vector<double> back;
  for (int i = 0; i < runs; ++i) {
    for (int s = 0; s < 5; ++s) step(run.viewer.next, shown + 1, "the next photo");
    back.push_back(step(run.viewer.previous, shown + photos.size() - 1, "the step back").shownMs);
  }
  printFigure("step back", median(back), 15, "ms", 1.0,
              "  (ref: the goal; the first step back after five forward)");
}

void figureSteps(const XServer& screen, const Inputs& in, int runs) {
  const std::vector<Photo>& photos = in.baselinePhotos;
  const ViewerRun run(screen, in, in.baseline, photos[0]);
  const Viewer& viewer = run.viewer;
  const ColdSteps cold = coldSteps(screen, in, viewer, photos, runs);
  const double step = median(cold.shown);
  printFigure("step", step, median(cold.decode), "ms", coreTarget(0.8, 0.9),
              plainNote(viewer.band, "from memory"));

  // Forward from here on: each step onto the photo decoded ahead while the user looks.
  std::size_t shown = 1;
  const auto next = [&](Until until) {
    shown = (shown + 1) % photos.size();
    return click(screen, viewer.next, bandSight(viewer.band, photos[shown].band), until,
                 "the next photo");
  };
  click(screen, viewer.next, bandSight(viewer.band, photos[1].band), Until::settled, "a step");
  std::vector<double> rapid, ahead;
  for (int i = 0; i < runs; ++i) {
    for (int s = 0; s < 20; ++s) rapid.push_back(next(Until::shown).shownMs);
    settle(screen, bandSight(viewer.band, photos[shown].band).lines, "the last rapid step");
    pause(1200);  // a slide show's second, or a user looking at the photo
    ahead.push_back(next(Until::settled).shownMs);
  }
  printFigure("step rapid", median(rapid), step, "ms", 1.0, "  (ref: our step; 20 steps a run)");
  printFigure("step ahead", median(ahead), 15, "ms", 1.0, "  (ref: the goal)");
  figureStepBack(screen, in, runs);
  figureHeld(screen, in, runs, step);
}

void figureProgressive(const XServer& screen, const Inputs& in, int runs) {
  const std::vector<Photo>& photos = in.progressivePhotos;
  const ViewerRun run(screen, in, in.progressive, photos[0]);
  const ColdSteps cold = coldSteps(screen, in, run.viewer, photos, runs);
  const std::string note = plainNote(run.viewer.band, "the file read too");
  const double plain = median(cold.readAndDecode);
  printFigure("progressive first picture", median(cold.shown), plain, "ms", 0.4, note);
  printFigure("progressive finished", median(cold.settled), plain, "ms", 1.2, note);
}

void figurePreview(const XServer& screen, const Inputs& in, int runs) {
  const std::vector<Photo>& photos = in.baselinePhotos;
  const Child quillora = startQuillora(in, in.baseline);
  const MainWindow main = waitForMainWindow(screen, quillora);
  const Point entries[2] = {main.entry(layout::kFileListLeft, 0),
                            main.entry(layout::kFileListLeft, 1)};
  screen.moveTo(entries[0].x, entries[0].y);
  screen.click();
  const Band band = waitForBand(screen, main.preview(), photos[0]);
  std::vector<double> ours, ref;
  for (int i = 1; i <= runs; ++i) {
    const Photo& photo = photos[std::size_t(i % 2)];  // alternating, so each click changes it
    const Seen seen =
        click(screen, entries[i % 2], bandSight(band, photo.band), Until::settled, "the preview");
    ours.push_back(seen.shownMs);
    ref.push_back(timeMs([&] { plainDecode(readWhole(photo.path), scaleOf(band)); }));
  }
  printFigure("preview", median(ours), median(ref), "ms", 1.2,
              plainNote(band, "the file read too"));
}

// Folders of 10,000 and 100,000 entries, the only ones in their drive's root, entered by
// a double-click in the folder list; Enter with nothing selected goes back up.
void figureLists(const XServer& screen, const Inputs& in, int runs) {
  const Child quillora = startQuillora(in, in.lists);
  const MainWindow main = waitForMainWindow(screen, quillora);
  // The file list and the count first: the part that must change for the listing to show.
  std::vector<Line> lines;
  for (int i = 0; i < 4; ++i)
    lines.push_back(main.entryRow(layout::kFileListLeft, layout::kFileListWidth, i));
  const Point count = main.at(layout::kCountLeft, layout::kCountTop + 6);
  lines.push_back({count.x, count.y, layout::kCountWidth, false});
  constexpr std::size_t filesAndCount = 4 * layout::kFileListWidth + layout::kCountWidth;
  for (int i = 0; i < 4; ++i)
    lines.push_back(main.entryRow(layout::kFolderListLeft, layout::kFolderListWidth, i));
  const auto sameFiles = [](const Pixels& a, const Pixels& b) {
    return std::equal(a.begin(), a.begin() + long(filesAndCount), b.begin());
  };

  const int sizes[2] = {10000, 100000};
  std::vector<double> ours[2], ref[2];
  for (int i = 0; i <= runs; ++i) {
    for (int k = 0; k < 2; ++k) {
      const Pixels root = screen.read(lines);
      const Sight inside{lines, [&](const Pixels& now) { return !sameFiles(now, root); }};
      const Seen seen = click(screen, main.entry(layout::kFolderListLeft, k), inside,
                              Until::settled, "the folder's lists", std::chrono::seconds(1), 2);
      screen.key("Return");
      watch(screen, {lines, [&](const Pixels& now) { return sameFiles(now, root); }}, Clock::now(),
            Until::settled, "the root's lists again");
      const std::string folder = in.lists + "/folder" + std::to_string(sizes[k]);
      const double plain = timeMs([&] { plainListing(folder); });
      if (i == 0) continue;
      ours[k].push_back(seen.settledMs);
      ref[k].push_back(plain);
    }
  }
  printFigure("list 100k", median(ours[1]), median(ref[1]), "ms", coreTarget(0.6, 0.7),
              "  (ref: one thread's readdir + fstatat + getxattr)");
  const double span = sizes[1] - sizes[0];
  printFigure("list marginal", (median(ours[1]) - median(ours[0])) / span * 1e6,
              (median(ref[1]) - median(ref[0])) / span * 1e6, "ns/entry", 1.1,
              "  ((100k - 10k) / 90,000 entries)");
}

// Process start to the window's pixels settled, for a program whose window is titled so.
struct Start {
  std::string title;
  std::vector<std::string> argv, settings;
  std::optional<Rect> client;  // found in the first run
};
std::optional<double> timeStart(const XServer& screen, const Inputs& in, Start& start) {
  if (!start.client) {
    const Child child(start.argv, start.settings, in.log);
    start.client = waitForWindow(screen, child, start.title);
    settle(screen, rowsOf(*start.client, 9), "the window to be drawn");
    return std::nullopt;
  }
  const Sight sight = changeSight(screen, rowsOf(*start.client, 9));
  const Child child(start.argv, start.settings, in.log);
  const Seen seen = watch(screen, sight, child.started(), Until::settled, "the window");
  return seen.settledMs;
}

void figureStart(const XServer& screen, const Inputs& in, int runs) {
  const std::vector<std::string> settings = onDrive(in.baseline);
  Start quillora{"Quillora", {QUILLORA_BENCH_PROGRAM}, settings, {}};
  Start minimal{"Quillora", {QUILLORA_BENCH_MINIMAL}, settings, {}};
  std::vector<double> ours, ref;
  for (int i = 0; i <= runs; ++i) {
    for (auto [start, times] : {std::pair{&quillora, &ours}, std::pair{&minimal, &ref}}) {
      if (const std::optional<double> ms = timeStart(screen, in, *start)) times->push_back(*ms);
      pause(300);  // the window leaves the screen
    }
  }
  printFigure("start", median(ours), median(ref), "ms", 1.1,
              "  (ref: a minimal Qt program showing one label)");
}

// --- the peers ---------------------------------------------------------------------------

// The size the maximised viewer draws a photo in, Image1's, and where its client area is:
// the peers' windows get the same, so that all draw the photos at the same size.
struct Drawn {
  Band band;        // of `quillora FILE`'s viewer, for any photo of the benchmark's size
  Rect peerWindow;  // the client area
};

Drawn drawnSize(const XServer& screen, const Inputs& in) {
  const Photo& photo = in.baselinePhotos[0];
  const Child quillora = startQuillora(in, in.baseline, {photo.path});
  const Rect client = waitForWindow(screen, quillora, "D:\\" + photo.name);
  const Band band = waitForBand(screen, pictureArea(client), photo);
  // The photos are wider than Image1's shape: the height they are drawn at is its height.
  return {
      band,
      {client.x, client.y, client.width - layout::kImageWidthLess, band.bottom - band.top + 1, 0}};
}

struct PeerProgram {
  std::string name;
  std::vector<std::string> options;  // its command line, the files to follow
  bool opensFolder;                  // given one file, it steps through the file's folder
  const char* nextKey;
  std::function<void()> prepare;  // what it needs before it starts, if anything
  const char* how;                // said beside its command line
};

struct Peer {
  explicit Peer(PeerProgram p) : program(std::move(p)) {}
  PeerProgram program;
  std::string failure;       // why it could not run here, once it failed
  std::optional<Band> band;  // found in its first run
  std::vector<double> open, progressive, step, peakMb;
};

// qimgv takes its window's place and size from the state it saves on leaving; its settings
// stay as it ships them.
void placeQimgv(const Rect& window) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string folder =
      (config && *config ? std::string(config) : std::string(home ? home : ".") + "/.config") +
      "/qimgv";
  std::filesystem::create_directories(folder);
  std::ofstream state(folder + "/savedState.conf");
  state << "[General]\nmaximizedWindow=false\nwindowGeometry=@Rect(" << window.x << ' ' << window.y
        << ' ' << window.width << ' ' << window.height << ")\n";
}

// The peers, each in a window of that client area's size.
std::vector<Peer> makePeers(const Rect& window) {
  const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
  return {
      Peer({.name = "feh",
            .options = {"feh", "--scale-down", "-g", size},
            .opensFolder = false,
            .nextKey = "n",
            .prepare = nullptr,
            .how = ""}),
      Peer({.name = "nsxiv",
            .options = {"nsxiv", "-b", "-g", size},
            .opensFolder = false,
            .nextKey = "n",
            .prepare = nullptr,
            .how = "; without its bar, which would take rows from the photo"}),
      Peer({.name = "qimgv",
            .options = {"qimgv"},
            .opensFolder = true,
            .nextKey = "Right",
            .prepare = [window] { placeQimgv(window); },
            .how = "; its window's size in its saved state; it opens the file's folder"}),
  };
}

// A peer started on the photos, to the first drawn (not timed in its first run, which finds
// where it draws); then steps, each to its photo drawn, the next after a short look.
struct PeerRun {
  std::optional<double> firstMs;
  std::vector<double> stepMs;
  double peakMb = 0;
};
PeerRun runPeer(const XServer& screen, const Inputs& in, Peer& peer,
                const std::vector<Photo>& photos, std::size_t steps) {
  std::vector<std::string> argv = peer.program.options;
  for (const Photo& p : photos) {
    argv.push_back(p.path);
    if (peer.program.opensFolder) break;
  }
  if (peer.program.prepare) peer.program.prepare();
  // The pointer off the photo, beside it: nothing it points at may show over the photo.
  screen.moveTo(screen.width() / 40, screen.height() / 2);
  const Child child(argv, {}, in.log);
  PeerRun run;
  if (!peer.band)
    peer.band = waitForBand(screen, {0, 0, screen.width(), screen.height()}, photos[0]);
  else
    run.firstMs = watch(screen, bandSight(*peer.band, photos[0].band), child.started(),
                        Until::shown, "the peer's first photo")
                      .shownMs;
  for (std::size_t k = 1; k <= steps; ++k) {
    const auto start = Clock::now();
    screen.key(peer.program.nextKey);
    run.stepMs.push_back(watch(screen, bandSight(*peer.band, photos[k].band), start, Until::settled,
                               "the peer's next photo", milliseconds(300))
                             .shownMs);
  }
  run.peakMb = child.peakMb();
  return run;
}

// Runs the peer, unless it failed before: one that cannot start, or does not show what it
// should, is left out from then on, and the figures say why.
void tryPeer(Peer& peer, const std::function<void()>& work) {
  if (!peer.failure.empty()) return;
  try {
    work();
  } catch (const std::exception& e) {
    peer.failure = e.what();
    say("peer " + peer.program.name + " left out: " + peer.failure);
  }
}

// The peer of the least median of the figure among those that ran, if any did.
const Peer* best(const std::vector<Peer>& peers, std::vector<double> Peer::*figure) {
  const Peer* found = nullptr;
  for (const Peer& p : peers)
    if (p.failure.empty() && !(p.*figure).empty() &&
        (!found || median(p.*figure) < median(found->*figure)))
      found = &p;
  return found;
}

// The peers that could not run, after the others' reference.
std::string leftOut(const std::vector<Peer>& peers) {
  std::string names;
  for (const Peer& p : peers)
    if (!p.failure.empty()) names += (names.empty() ? "; " : ", ") + p.program.name;
  return names.empty() ? "" : names + " could not run";
}

std::string whyNone(const std::vector<Peer>& peers) {
  std::string why;
  for (const Peer& p : peers)
    why += (why.empty() ? "" : "; ") + p.program.name + ": " +
           (p.failure.empty() ? "not run" : p.failure);
  return why;
}

void printAgainstPeer(const char* name, double ours, const std::vector<Peer>& peers,
                      std::vector<double> Peer::*figure, double target, const char* what) {
  if (const Peer* peer = best(peers, figure))
    printFigure(name, ours, median(peer->*figure), "ms", target,
                "  (ref: " + peer->program.name + ", " + what + leftOut(peers) + ")");
  else
    printUnmeasured(name, ours, "ms", whyNone(peers));
}

void printPeers(const std::vector<Peer>& peers,
                const std::function<std::string(const Peer&)>& figures) {
  for (const Peer& peer : peers) {
    std::string line;
    for (const std::string& a : peer.program.options) line += a + " ";
    std::printf(
        "%-26s %s  (%sFILE%s%s)\n", ("peer " + peer.program.name).c_str(),
        peer.failure.empty() ? figures(peer).c_str() : ("cannot run here: " + peer.failure).c_str(),
        line.c_str(), peer.program.opensFolder ? "" : "...", peer.program.how);
  }
  std::fflush(stdout);
}

std::string medianText(const char* name, const std::vector<double>& values,
                       const char* unit = "ms") {
  char text[64];
  std::snprintf(text, sizeof text, "%s=%.1f %s", name, median(values), unit);
  return text;
}

// `quillora FILE` to the viewer's photo drawn, beside the peers started on the same file;
// then the same for a progressive photo, to its first whole picture drawn and to its last
// pass drawn.
void figureOpen(const XServer& screen, const Inputs& in, int runs, std::vector<Peer>& peers,
                const Drawn& drawn) {
  std::vector<double> open, first, finished;
  for (int i = 0; i <= runs; ++i) {  // the first run warms the caches
    for (const bool progressive : {false, true}) {
      const std::vector<Photo>& photos = progressive ? in.progressivePhotos : in.baselinePhotos;
      const Photo& photo = photos[0];
      {  // ended before the peers start
        const Child quillora =
            startQuillora(in, progressive ? in.progressive : in.baseline, {photo.path});
        // A second's rest counts as finished: no pass of a progressive photo takes so long.
        const Seen seen = watch(screen, bandSight(drawn.band, photo.band), quillora.started(),
                                progressive ? Until::settled : Until::shown, "the viewer's photo",
                                std::chrono::seconds(1));
        if (i > 0 && !progressive) open.push_back(seen.shownMs);
        if (i > 0 && progressive) {
          first.push_back(seen.shownMs);
          finished.push_back(seen.settledMs);
        }
      }
      pause(300);
      for (Peer& peer : peers) {
        tryPeer(peer, [&] {
          const PeerRun run = runPeer(screen, in, peer, photos, 0);
          if (i > 0 && run.firstMs)
            (progressive ? peer.progressive : peer.open).push_back(*run.firstMs);
        });
        pause(300);
      }
    }
  }
  printAgainstPeer("open", median(open), peers, &Peer::open, 0.45, "start to photo drawn");
  printAgainstPeer("open progressive first", median(first), peers, &Peer::progressive, 0.3,
                   "start to photo drawn");
  printAgainstPeer("open progressive finished", median(finished), peers, &Peer::progressive, 0.8,
                   "start to photo drawn");
  printPeers(peers, [](const Peer& p) {
    return medianText("open", p.open) + "  " + medianText("open progressive", p.progressive);
  });
}

// Peak memory over 20 photos, the first and 19 steps each looked at a short while, against
// the lightest peer doing the same.
void figureMemory(const XServer& screen, const Inputs& in, int runs, std::vector<Peer>& peers) {
  const std::vector<Photo> photos(in.heldPhotos.begin(), in.heldPhotos.begin() + 20);
  std::vector<double> ours;
  for (int i = 0; i < runs; ++i) {
    {
      const ViewerRun run(screen, in, in.held, photos[0]);
      for (std::size_t k = 1; k < photos.size(); ++k)
        click(screen, run.viewer.next, bandSight(run.viewer.band, photos[k].band), Until::settled,
              "the next photo", milliseconds(300));
      ours.push_back(run.quillora.peakMb());
    }
    pause(300);
    for (Peer& peer : peers) {
      tryPeer(peer, [&] {
        const PeerRun run = runPeer(screen, in, peer, photos, photos.size() - 1);
        peer.step.insert(peer.step.end(), run.stepMs.begin(), run.stepMs.end());
        peer.peakMb.push_back(run.peakMb);
      });
      pause(300);
    }
  }
  if (const Peer* lightest = best(peers, &Peer::peakMb))
    printFigure(
        "memory", median(ours), median(lightest->peakMb), "MB", 0.6,
        "  (ref: " + lightest->program.name + ", peak RSS over 20 photos" + leftOut(peers) + ")");
  else
    printUnmeasured("memory", median(ours), "MB", whyNone(peers));
  printPeers(peers, [](const Peer& p) {
    return medianText("step", p.step) + "  " + medianText("peak", p.peakMb, "MB");
  });
}

// --- inputs ----------------------------------------------------------------------------

Inputs makeInputs(const std::string& dir) {
  Inputs in{dir + "/baseline",
            dir + "/progressive",
            dir + "/lists",
            dir + "/held",
            dir + "/copy.tmp",
            {},
            {},
            {},
            dir + "/programs.log"};
  // A colour for each photo, far from each other's, from grey and from the windows'.
  const Rgb baseline[5] = {
      {230, 30, 30}, {30, 190, 40}, {40, 60, 230}, {240, 220, 20}, {220, 40, 200}};
  const Rgb progressive[3] = {{20, 210, 220}, {250, 140, 0}, {130, 20, 190}};
  say("making 24 MP photos...");
  std::filesystem::create_directories(in.baseline);
  std::filesystem::create_directories(in.progressive);
  std::uint32_t seed = 1;
  for (const auto& [folder, colours, count, photos] :
       {std::tuple{in.baseline, baseline, 5, &in.baselinePhotos},
        std::tuple{in.progressive, progressive, 3, &in.progressivePhotos}}) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "photo" + std::to_string(i + 1) + ".jpg";
      photos->push_back({name, folder + "/" + name, colours[i]});
      writePhoto(
          photos->back().path,
          {.progressive = photos == &in.progressivePhotos, .seed = seed++, .band = colours[i]});
    }
  }
  std::filesystem::create_directories(in.held);
  for (int i = 0; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.jpg", i);
    const std::string path = in.held + "/" + std::string(name);
    if (i < 20) {
      const Photo& photo = in.baselinePhotos[std::size_t(i) % in.baselinePhotos.size()];
      std::filesystem::create_hard_link(photo.path, path);
      in.heldPhotos.push_back({name, path, photo.band});
    } else {
      in.heldPhotos.push_back({name, path, {0, 110, 150}});
      writePhoto(path, {.seed = seed++, .band = in.heldPhotos.back().band});
    }
  }
  say("making folders of 10,000 and 100,000 entries...");
  std::filesystem::create_directories(in.lists);
  for (const int n : {10000, 100000}) makeListing(in.lists + "/folder" + std::to_string(n), n);
  return in;
}

// The benchmark's folder, removed at the end.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillora-bench-XXXXXX";
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = name;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);
  const std::vector<std::vector<std::string>> groups = {
      {"open", "open-progressive", "open-progressive-first", "open-progressive-finished", "peers"},
      {"preview"},
      {"step", "step-rapid", "step-ahead", "step-back", "step-held", "frozen-longest"},
      {"progressive", "progressive-first-picture", "progressive-finished"},
      {"list", "list-100k", "list-marginal"},
      {"start"},
      {"memory"}};
  const auto want = [&](std::size_t group) {
    if (chosen.empty()) return true;
    return std::any_of(chosen.begin(), chosen.end(), [&](const std::string& c) {
      return std::find(groups[group].begin(), groups[group].end(), c) != groups[group].end();
    });
  };
  for (const std::string& c : chosen) {
    if (std::none_of(groups.begin(), groups.end(), [&](const std::vector<std::string>& g) {
          return std::find(g.begin(), g.end(), c) != g.end();
        })) {
      std::fprintf(stderr, "quillora_bench: no figure \"%s\"\n", c.c_str());
      return 2;
    }
  }
  try {
    const XServer screen;
    const TemporaryFolder dir;
    const Inputs in = makeInputs(dir.path());
    // Peak memory hardly varies from run to run, and a run of it is long.
    const int memoryRuns = std::max(1, runs / 3);
    std::printf(
        "medians of %d runs (memory: %d); photos %d x %d, quality 90; screen %d x %d; "
        "%d cores\n",
        runs, memoryRuns, kPhotoWidth, kPhotoHeight, screen.width(), screen.height(), cores());
    std::fflush(stdout);
    std::optional<Drawn> drawn;
    std::vector<Peer> peers;
    if (want(0) || want(6)) {
      drawn = drawnSize(screen, in);
      peers = makePeers(drawn->peerWindow);
    }
    if (want(0))
      say("measuring open and the peers..."), figureOpen(screen, in, runs, peers, *drawn);
    if (want(1)) say("measuring preview..."), figurePreview(screen, in, runs);
    if (want(2)) say("measuring steps..."), figureSteps(screen, in, runs);
    if (want(3)) say("measuring progressive..."), figureProgressive(screen, in, runs);
    if (want(4)) say("measuring lists..."), figureLists(screen, in, runs);
    if (want(5)) say("measuring start..."), figureStart(screen, in, runs);
    if (want(6))
      say("measuring memory and the peers..."), figureMemory(screen, in, memoryRuns, peers);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillora_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
