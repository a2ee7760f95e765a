#include "startpath.h"

#include "application.h"
#include "drives.h"
#include "isolate.h"
#include "unit1.h"
#include "unit2.h"
#include "wildcard.h"

#include <QFile>
#include <QWindow>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Where the program goes, in drive form.
struct StartPath {
  std::string Folder;  // with its trailing backslash
  std::string File;    // empty for a folder
};

// PATH in drive form; nothing, and why, when there is no such file or folder on a drive.
std::optional<StartPath> Locate(const std::string& path, QString& why) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    why = QStringLiteral("такого файла или папки нет");
    return std::nullopt;
  }
  const std::optional<std::string> drivePath = platform::FromHostPath(path);
  if (!drivePath) {
    why = QStringLiteral("он не лежит ни на одном диске");
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode))
    return StartPath{drivePath->back() == '\\' ? *drivePath : *drivePath + '\\', {}};
  const std::size_t slash = drivePath->rfind('\\');
  return StartPath{drivePath->substr(0, slash + 1), drivePath->substr(slash + 1)};
}

[[noreturn]] void CannotOpen(const std::string& path, const QString& why) {
  const QString shown = QFile::decodeName(QByteArray::fromStdString(picture::isolated(path)));
  throw std::runtime_error(
      QStringLiteral("Не удалось открыть «%1»: %2").arg(shown, why).toStdString());
}

// As if the folder had been typed into the path box and Enter pressed; a file is then
// served by the listing of its folder, as a typed file path is.
void GoTo(const StartPath& target) {
  if (!target.File.empty()) {
    PendingFileName = target.File;
    OpenPending = true;
  }
  Form1->ComboBox1->SetText(target.Folder);
  Form1->ComboBox1KeyPress('\r');
}

// Runs a step once the window has been drawn for the first time: by then the window
// manager has taken it in, so a window shown by the step is activated after it, not
// before it and then once more.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> step)
      : QObject(window), step_(std::move(step)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // Queued: the paint and its flush to the screen come first.
      QMetaObject::invokeMethod(
          this,
          [this] {
            step_();
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> step_;
};

}  // namespace

void OpenStartPath(const std::string& path) {
  QString why;
  const std::optional<StartPath> target = Locate(path, why);
  // The picture decodes while the program starts, for the viewer that will show it.
  if (target && platform::wildcardMatch("*.jpg", target->File))
    tk::Guard([&target] { DecodeAheadMaximised(target->Folder + target->File); });
  const auto go = [path, target, why] {
    tk::Guard([&] {
      if (!target) CannotOpen(path, why);
      GoTo(*target);
    });
  };
  const QWindow* window = Form1->windowHandle();
  if (window && window->isExposed())
    go();
  else
    new AfterFirstPaint(Form1, go);
}
