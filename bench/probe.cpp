// Preloaded into the program under measure (LD_PRELOAD), so that the program runs as
// built: when the first main window has been drawn it writes one line to standard
// output, "drawn <CLOCK_MONOTONIC ns> <peak RSS kB>", and ends the process.
//
// With QUILLORA_BENCH_OPEN=<file name> it first double-clicks that name in the list
// named ListBox2, waits until a window's title ends with the name, lets the loop run
// for QUILLORA_BENCH_SETTLE_MS (default 1500) more, and reports then.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long peakRssKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

[[noreturn]] void report() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("drawn %lld %ld\n", now.tv_sec * 1000000000LL + now.tv_nsec, peakRssKb());
  std::fflush(stdout);
  _exit(0);
}

void send(QWidget* target, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A double-click on the named entry, as the window system delivers one.
void doubleClick(QMainWindow* window, const QString& name) {
  auto* list = window->findChild<QListView*>(QStringLiteral("ListBox2"));
  if (!list) std::abort();
  const QModelIndexList found =
      list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
  if (found.isEmpty()) std::abort();
  const QPoint at = list->visualRect(found.front()).center();
  QWidget* viewport = list->viewport();
  send(viewport, QEvent::MouseButtonPress, at);
  send(viewport, QEvent::MouseButtonRelease, at);
  send(viewport, QEvent::MouseButtonDblClick, at);
  send(viewport, QEvent::MouseButtonRelease, at);
}

void waitForTitle(const QString& name, int settleMs) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowTitle().endsWith(name)) {
      QTimer::singleShot(settleMs, [] { report(); });
      return;
    }
  }
  QTimer::singleShot(10, [name, settleMs] { waitForTitle(name, settleMs); });
}

class Probe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_ || event->type() != QEvent::Paint) return false;
    auto* window = qobject_cast<QMainWindow*>(watched);
    if (!window || !window->isWindow()) return false;
    done_ = true;
    // Runs once the whole paint of the window, children and flush included, is over.
    QTimer::singleShot(0, [window] {
      const char* open = std::getenv("QUILLORA_BENCH_OPEN");
      if (!open) report();
      const char* settle = std::getenv("QUILLORA_BENCH_SETTLE_MS");
      const QString name = QString::fromUtf8(open);
      doubleClick(window, name);
      waitForTitle(name, settle ? std::atoi(settle) : 1500);
    });
    return false;
  }

 private:
  bool done_ = false;
};

void installProbe() { QCoreApplication::instance()->installEventFilter(new Probe); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
