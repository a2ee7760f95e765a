// The screen's available area asked of the X display before the application object
// exists: the same area Qt's X platform then gives, and nothing where the program will
// not run on X. On an X server of its own (Xvfb), whose work area the test publishes as
// a window manager would; skipped without Xvfb.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "screenarea.h"

namespace {

constexpr QSize kScreen(1280, 800);

// An Xvfb of the test's own, on the display it picks itself. It keeps the root window's
// properties when its last client leaves, as a server with a window manager on it does.
class XServer {
 public:
  XServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(kScreen.width()) + "x" +
                                 std::to_string(kScreen.height()) + "x24";
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char number[32] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof number && (n = ::read(fds[0], number + got, 1)) > 0;) {
      if (number[got] == '\n') break;
      got += std::size_t(n);
    }
    ::close(fds[0]);
    if (got > 0) display_ = ":" + std::string(number, got);
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }  // empty when it did not start

 private:
  pid_t pid_ = -1;
  std::string display_;
};

XServer* server = nullptr;

// Publishes the work area as a window manager does, or takes it away (an empty area).
void publishWorkArea(const QRect& area) {
  xcb_connection_t* c = xcb_connect(server->display().c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  static constexpr char kName[] = "_NET_WORKAREA";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (area.isEmpty()) {
    xcb_delete_property(c, root, atom->atom);
  } else {
    // Two desktops: the first one's is the one that counts.
    const std::uint32_t values[] = {std::uint32_t(area.x()), std::uint32_t(area.y()),
                                    std::uint32_t(area.width()), std::uint32_t(area.height()),
                                    0, 0, 10, 10};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 8,
                        values);
  }
  std::free(atom);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
}

}  // namespace

class TestScreenArea : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    if (!server) QSKIP("no Xvfb to ask");
  }

  // Published before the application object connected, as a window manager started
  // before the program has it.
  void isTheAreaQtGives() {
    const std::optional<QRect> area = tk::AvailableAreaBeforeApplication(std::nullopt, std::nullopt);
    QVERIFY(area);
    QCOMPARE(*area, QGuiApplication::primaryScreen()->availableGeometry());
    QCOMPARE(*area, QRect(0, 24, 1280, 740));
  }

  void askedOfTheDisplay_data() {
    QTest::addColumn<QRect>("workArea");  // published; empty: none
    QTest::addColumn<QString>("variable");  // QT_QPA_PLATFORM; "-" for unset
    QTest::addColumn<QString>("session");   // XDG_SESSION_TYPE
    QTest::addColumn<QString>("platform");  // -platform; empty: not given
    QTest::addColumn<QString>("display");   // -display; "-" for the server's (DISPLAY)
    QTest::addColumn<QRect>("expected");    // empty: nothing
    const QRect root(QPoint(0, 0), kScreen), panel(0, 0, 1280, 770);
    QTest::newRow("the work area") << panel << "-" << "" << "" << "-" << panel;
    QTest::newRow("cut to the screen")
        << QRect(-10, 100, 1400, 800) << "-" << "" << "" << "-" << QRect(0, 100, 1280, 700);
    QTest::newRow("no work area: the whole screen") << QRect() << "-" << "" << "" << "-" << root;
    QTest::newRow("X named") << panel << "xcb" << "" << "" << "-" << panel;
    QTest::newRow("another platform named") << panel << "offscreen" << "" << "" << "-" << QRect();
    QTest::newRow("another platform asked for")
        << panel << "-" << "" << "offscreen" << "-" << QRect();
    QTest::newRow("X asked for over another named")
        << panel << "wayland" << "wayland" << "xcb" << "-" << panel;
    QTest::newRow("a Wayland session") << panel << "-" << "wayland" << "" << "-" << QRect();
    QTest::newRow("a display asked for") << panel << "-" << "" << "" << "" << panel;
    QTest::newRow("no display there") << panel << "-" << "" << "" << ":65000" << QRect();
  }
  void askedOfTheDisplay() {
    QFETCH(QRect, workArea);
    QFETCH(QString, variable);
    QFETCH(QString, session);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QRect, expected);
    publishWorkArea(workArea);
    const QByteArray ownDisplay = qgetenv("DISPLAY");
    if (variable == "-")
      qunsetenv("QT_QPA_PLATFORM");
    else
      qputenv("QT_QPA_PLATFORM", variable.toUtf8());
    qputenv("XDG_SESSION_TYPE", session.toUtf8());
    std::optional<std::string> asked;
    if (display != "-") {
      asked = display.isEmpty() ? ownDisplay.toStdString() : display.toStdString();
      qunsetenv("DISPLAY");  // the option is the one that counts
    }
    const std::optional<QRect> area = tk::AvailableAreaBeforeApplication(
        platform.isEmpty() ? std::nullopt : std::optional(platform.toStdString()), asked);
    qputenv("DISPLAY", ownDisplay);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("XDG_SESSION_TYPE");
    QCOMPARE(area.value_or(QRect()), expected);
  }
};

int main(int argc, char** argv) {
  XServer x;
  if (!x.display().empty()) {
    server = &x;
    qputenv("DISPLAY", QByteArray::fromStdString(x.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    publishWorkArea(QRect(0, 24, 1280, 740));
  }
  QGuiApplication app(argc, argv);
  TestScreenArea test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_screenarea.moc"
