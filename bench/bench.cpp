// The benchmark: makes its inputs in a temporary folder, drives the real windows
// offscreen with real input events, times each figure and its reference in the same
// run, and prints one line per figure with the medians:
//   name  ours=...  ref=...  ratio=...
// Usage: quillora_bench [runs] [figure...]   runs per figure (9 unless given); figures:
// preview, step (with step ahead), progressive, lists, start (with memory); all unless given.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"
#include "program.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printFigure(const char* name, double ours, double ref, const char* unit,
                 const char* note = "") {
  std::printf("%-28s ours=%.1f %s  ref=%.1f %s  ratio=%.2f%s\n", name, ours, unit, ref, unit,
              ours / ref, note);
  std::fflush(stdout);
}

// Qt's notices (the offscreen platform has no window stacking, say) would only clutter
// the table; fatal errors still show.
void quiet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void say(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

// --- references: the plain tools -------------------------------------------------------

// libjpeg-turbo's own decode at scale num/8 from the file into one buffer, its defaults
// otherwise (RGB out).
void plainDecode(const QString& path, int num) {
  FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!file) qFatal("cannot open %s", qPrintable(path));
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = JDIMENSION(num);
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
  std::vector<JSAMPLE> pixels(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
}

// One pass over a folder as a plain tool makes it: readdir, fstatat and the DOS
// attribute of each entry.
void plainListing(const QString& folder) {
  const QByteArray base = QFile::encodeName(folder) + '/';
  DIR* dir = opendir(base.constData());
  if (!dir) qFatal("cannot list %s", base.constData());
  std::string path(base.constData());
  const std::size_t baseLength = path.size();
  char value[128];
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    fstatat(dirfd(dir), entry->d_name, &st, 0);
    path.resize(baseLength);
    path += entry->d_name;
    getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  }
  closedir(dir);
}

double timeMs(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return msBetween(start, Clock::now());
}

// --- driving the windows ---------------------------------------------------------------

// Records when each paint of a widget ends.
class PaintClock : public QObject {
 public:
  explicit PaintClock(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintClock() override { widget_->removeEventFilter(this); }

  // The end of the first paint that began after the time given.
  std::optional<Clock::time_point> firstAfter(Clock::time_point time) const {
    for (std::size_t i = 0; i < ends_.size(); ++i)
      if (begins_[i] > time) return ends_[i];
    return std::nullopt;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_ || event->type() != QEvent::Paint) return false;
    begins_.push_back(Clock::now());
    static_cast<QObject*>(widget_)->event(event);  // the widget's own paint, timed to its end
    ends_.push_back(Clock::now());
    return true;
  }

 private:
  QWidget* widget_;
  std::vector<Clock::time_point> begins_, ends_;
};

// Runs the loop until done() holds; the loop must get there within a minute.
void runUntil(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (Clock::now() > deadline) qFatal("the windows did not get there within a minute");
  }
}

// Lets the loop run for a while, as a user pausing does.
void pause(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Program {
 public:
  explicit Program(const QString& drive) {
    qputenv("QUILLORA_DRIVES", (QStringLiteral("D=") + drive).toUtf8());
    fixtures::startProgram();
    runUntil([] { return Form1->ListBox2->model()->rowCount() == Form1->ListBox2->Count(); });
  }
  ~Program() { fixtures::stopProgram(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};

QPoint itemPoint(tk::ListBox* box, const QString& name) { return fixtures::itemCenter(box, name); }

// Opens the viewer on a file of the list, as the user does, and waits until it shows it.
void openViewer(const QString& name) {
  fixtures::doubleClickItem(Form1->ListBox2, name);
  runUntil([&] { return Form2->Caption() == "D:\\" + name.toStdString(); });
  pause(300);
}

// The time from a click on "-->" to the first paint of the picture that began after the
// click (first) or to the paint after the click's handler ended (drawn).
struct Step {
  double first, drawn;
};
Step stepForward(PaintClock& clock) {
  const auto start = Clock::now();
  QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);
  const auto handled = Clock::now();
  runUntil([&] { return clock.firstAfter(handled).has_value(); });
  return {msBetween(start, *clock.firstAfter(start)), msBetween(start, *clock.firstAfter(handled))};
}

// --- the figures -----------------------------------------------------------------------

struct Inputs {
  QString baseline;     // three 24 MP baseline photos
  QString progressive;  // three 24 MP progressive photos
  QString lists;        // folders of 1,000 / 10,000 / 100,000 entries
  QString screen;       // the offscreen screen: 1920 x 1080
};

QString jpegName(int i) { return QStringLiteral("photo%1.jpg").arg(i); }
QString inFolder(const QString& folder, const QString& name) {
  return folder + QLatin1Char('/') + name;
}

void figurePreview(const Inputs& in, int runs) {
  Program program(in.baseline);
  PaintClock clock(Form1->Image1);
  std::vector<double> ours, ref;
  for (int i = 0; i <= runs; ++i) {
    const QString name = jpegName(1 + i % 2);  // alternating, so each click changes the selection
    const QPoint at = itemPoint(Form1->ListBox2, name);
    const auto start = Clock::now();
    QTest::mouseClick(Form1->ListBox2->viewport(), Qt::LeftButton, {}, at);
    const auto handled = Clock::now();
    runUntil([&] { return clock.firstAfter(handled).has_value(); });
    const double ms = msBetween(start, *clock.firstAfter(handled));
    const std::string size = FormatSize(QFileInfo(inFolder(in.baseline, name)).size());
    if (Form1->Label6->Caption() != size) qFatal("the size label does not show the size");
    const double plain = timeMs([&] { plainDecode(inFolder(in.baseline, name), 1); });
    if (i == 0) continue;  // the first run warms the caches
    ours.push_back(ms);
    ref.push_back(plain);
  }
  printFigure("preview", median(ours), median(ref), "ms");
}

// "-->" onto a picture that was not decoded ahead, interleaved with the reference
// for that file. The viewer stands on photo1 after a step back, so it has decoded
// photo3 ahead; "-->" goes to photo2, and "<--" (not timed) returns. The pause lets
// the decoding ahead end, so that it does not compete with what is timed.
struct ColdSteps {
  std::vector<double> first, drawn, ref;
};
ColdSteps coldSteps(const QString& folder, int runs, int num) {
  openViewer(jpegName(1));
  QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);
  QTest::mouseClick(Form2->SpeedButton1, Qt::LeftButton);
  PaintClock clock(Form2->Image1);
  ColdSteps steps;
  for (int i = 0; i <= runs; ++i) {
    pause(1000);
    const double plain = timeMs([&] { plainDecode(inFolder(folder, jpegName(2)), num); });
    const Step step = stepForward(clock);
    if (Form2->Caption() != "D:\\" + jpegName(2).toStdString()) qFatal("the step went astray");
    QTest::mouseClick(Form2->SpeedButton1, Qt::LeftButton);
    if (i == 0) continue;  // the first run warms the caches
    steps.first.push_back(step.first);
    steps.drawn.push_back(step.drawn);
    steps.ref.push_back(plain);
  }
  return steps;
}

void figureStep(const Inputs& in, int runs) {
  Program program(in.baseline);
  const ColdSteps steps = coldSteps(in.baseline, runs, 4);
  printFigure("step", median(steps.drawn), median(steps.ref), "ms");

  QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);  // stepping forward from here on
  PaintClock clock(Form2->Image1);
  std::vector<double> ahead;
  for (int i = 0; i < runs; ++i) {
    pause(1200);  // a slide show's second, or a user looking at the picture
    ahead.push_back(stepForward(clock).drawn);
  }
  printFigure("step ahead", median(ahead), 20, "ms", "  (ref: the goal)");
}

void figureProgressive(const Inputs& in, int runs) {
  Program program(in.progressive);
  const ColdSteps steps = coldSteps(in.progressive, runs, 8);
  printFigure("progressive first picture", median(steps.first), median(steps.ref), "ms");
  printFigure("  (progressive, finished)", median(steps.drawn), median(steps.ref), "ms");
}

bool filled(const tk::ListBox* box) { return box->model()->rowCount() == box->Count(); }

// Enters a folder of the list by a double-click and waits until both lists are filled
// and drawn and the count is set.
double enterFolder(const QString& name, int expectedFiles) {
  PaintClock folders(Form1->ListBox1->viewport()), files(Form1->ListBox2->viewport());
  const QPoint at = itemPoint(Form1->ListBox1, name);
  const auto start = Clock::now();
  QTest::mouseDClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, at);
  // Drawn: a paint of each list that began once both were filled.
  std::optional<Clock::time_point> filledAt;
  runUntil([&] {
    if (!filledAt && filled(Form1->ListBox1) && filled(Form1->ListBox2)) filledAt = Clock::now();
    return filledAt && folders.firstAfter(*filledAt) && files.firstAfter(*filledAt);
  });
  const double ms = msBetween(start, Clock::now());
  if (Form1->Label7->Caption() != std::to_string(expectedFiles))
    qFatal("the count shows %s", Form1->Label7->Caption().c_str());
  return ms;
}

void figureLists(const Inputs& in, int runs) {
  Program program(in.lists);
  double perEntry[3] = {};
  const int sizes[3] = {1000, 10000, 100000};
  for (int s = 0; s < 3; ++s) {
    const QString name = QStringLiteral("folder%1").arg(sizes[s]);
    std::vector<double> ours, ref;
    for (int i = 0; i <= runs; ++i) {
      const double ms = enterFolder(name, sizes[s] - sizes[s] / 100);
      const double plain = timeMs([&] { plainListing(inFolder(in.lists, name)); });
      enterFolder(QStringLiteral(".."), 0);
      if (i == 0) continue;
      ours.push_back(ms);
      ref.push_back(plain);
    }
    perEntry[s] = median(ours) / sizes[s];
    const QByteArray label = "list " + QByteArray::number(sizes[s] / 1000) + "k";
    printFigure(label.constData(), median(ours), median(ref), "ms");
  }
  printFigure("list growth", perEntry[2] * 1000, perEntry[0] * 1000, "us/entry",
              "  (ours: at 100k, ref: ours at 1k)");
}

// --- child processes: start and memory -------------------------------------------------

struct ChildReport {
  double startMs;
  double peakMb;
};

// Runs a program with the probe preloaded and reads its report. settings: NAME=value
// pairs that replace the variables of this process's environment.
ChildReport runProbed(const char* program, const std::vector<std::string>& settings,
                      const char* argument = nullptr) {
  std::vector<std::string> env = settings;
  env.push_back("LD_PRELOAD=" QUILLORA_BENCH_PROBE);
  const auto isSet = [&](std::string_view variable) {
    const std::string_view name = variable.substr(0, variable.find('='));
    return std::any_of(env.begin(), env.end(), [&](const std::string& e) {
      return e.size() > name.size() && e.compare(0, name.size(), name) == 0 &&
             e[name.size()] == '=';
    });
  };
  for (char** e = environ; *e; ++e)
    if (!isSet(*e)) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) qFatal("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // Qt's chatter
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) != 0)
    qFatal("cannot start %s", program);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long drawnNs = 0;
  long peakKb = 0;
  const std::size_t at = text.rfind("drawn ");
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at, "drawn %lld %ld", &drawnNs, &peakKb) != 2)
    qFatal("%s gave no report: %s", program, text.c_str());
  const long long startNs = start.tv_sec * 1000000000LL + start.tv_nsec;
  return {double(drawnNs - startNs) / 1e6, double(peakKb) * 1024 / 1e6};
}

void figureStartAndMemory(const Inputs& in, int runs) {
  const std::vector<std::string> env = {
      "QT_QPA_PLATFORM=offscreen:configfile=" + in.screen.toStdString(),
      "QUILLORA_DRIVES=D=" + in.baseline.toStdString()};
  std::vector<double> ours, ref, labelled, minimalMb;
  for (int i = 0; i <= runs; ++i) {
    const double mine = runProbed(QUILLORA_BENCH_PROGRAM, env).startMs;
    const ChildReport minimal = runProbed(QUILLORA_BENCH_MINIMAL, env);
    const double label = runProbed(QUILLORA_BENCH_MINIMAL, env, "label").startMs;
    if (i == 0) continue;
    ours.push_back(mine);
    ref.push_back(minimal.startMs);
    labelled.push_back(label);
    minimalMb.push_back(minimal.peakMb);
  }
  printFigure("start", median(ours), median(ref), "ms");
  printFigure("  (start, ref with a label)", median(ours), median(labelled), "ms");

  std::vector<std::string> viewing = env;
  viewing.push_back("QUILLORA_BENCH_OPEN=" + jpegName(1).toStdString());
  std::vector<double> peak;
  for (int i = 0; i < std::max(3, runs / 2); ++i)
    peak.push_back(runProbed(QUILLORA_BENCH_PROGRAM, viewing).peakMb);
  printFigure("memory", median(peak), median(minimalMb) + 24, "MB",
              "  (ref: the minimal program + 24 MB)");
}

// --- inputs ----------------------------------------------------------------------------

void makeFolder(const QString& path) {
  if (!QDir().mkpath(path)) qFatal("cannot make %s", qPrintable(path));
}

// A folder of n entries, 1 % of them sub-folders, the rest (empty) JPEG names.
void makeListing(const QString& path, int n) {
  makeFolder(path);
  const QByteArray base = QFile::encodeName(path) + '/';
  for (int i = 0; i < n; ++i) {
    const QByteArray name = base + (i % 100 == 0 ? "Folder " : "IMG_") + QByteArray::number(i) +
                            (i % 100 == 0 ? "" : ".jpg");
    if (i % 100 == 0) {
      if (mkdir(name.constData(), 0755) != 0) qFatal("cannot make %s", name.constData());
    } else {
      const int fd = open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0) qFatal("cannot make %s", name.constData());
      close(fd);
    }
  }
}

Inputs makeInputs(const QTemporaryDir& dir) {
  Inputs in{dir.filePath(QStringLiteral("baseline")), dir.filePath(QStringLiteral("progressive")),
            dir.filePath(QStringLiteral("lists")), dir.filePath(QStringLiteral("screen.json"))};
  fixtures::writeFile(in.screen,
                      R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,)"
                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
  say("making 24 MP photos...");
  makeFolder(in.baseline);
  makeFolder(in.progressive);
  for (int i = 1; i <= 3; ++i)
    fixtures::writeJpeg(inFolder(in.baseline, jpegName(i)),
                        {.width = 6000, .height = 4000, .seed = std::uint32_t(i)});
  for (int i = 1; i <= 3; ++i)
    fixtures::writeJpeg(
        inFolder(in.progressive, jpegName(i)),
        {.width = 6000, .height = 4000, .progressive = true, .seed = std::uint32_t(10 + i)});
  say("making folders of 1,000 / 10,000 / 100,000 entries...");
  for (const int n : {1000, 10000, 100000})
    makeListing(inFolder(in.lists, QStringLiteral("folder%1").arg(n)), n);
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillora-bench-XXXXXX"));
  if (!dir.isValid()) qFatal("cannot make a temporary folder");
  const Inputs in = makeInputs(dir);
  const QByteArray platform = "offscreen:configfile=" + QFile::encodeName(in.screen);
  qputenv("QT_QPA_PLATFORM", platform);
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    makeFolder(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
  }
  qInstallMessageHandler(quiet);
  int appArgc = 1;  // the figures' names are no options of Qt's
  tk::Application app(appArgc, argv);
  say("measuring...");
  std::printf("median of %d runs each; 24 MP = 6000 x 4000; viewer 1920 x 1080\n", runs);
  const auto want = [&](const char* figure) {
    return chosen.empty() || std::find(chosen.begin(), chosen.end(), figure) != chosen.end();
  };
  if (want("preview")) figurePreview(in, runs);
  if (want("step")) figureStep(in, runs);
  if (want("progressive")) figureProgressive(in, runs);
  if (want("lists")) figureLists(in, runs);
  if (want("start")) figureStartAndMemory(in, runs);
  return 0;
}
