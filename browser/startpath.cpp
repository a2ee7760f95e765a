#include "startpath.h"

#include <sys/stat.h>

#include <QFile>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "ahead.h"
#include "application.h"
#include "asciicase.h"
#include "drives.h"
#include "isolate.h"
#include "unit1.h"
#include "unit2.h"
#include "wildcard.h"

namespace {

// Where the program goes, in drive form.
struct StartPath {
  std::string Folder;  // with its trailing backslash
  std::string File;    // empty for a folder
};

// The scheme of a URI ("file", "smb", ...), which is followed by ":/"; nothing for a path.
// A one-letter scheme would be a Windows drive, which no host path starts with either.
std::optional<std::string> schemeOf(const std::string& argument) {
  const std::size_t colon = argument.find(':');
  if (colon == std::string::npos || colon < 2 || argument.compare(colon, 2, ":/") != 0)
    return std::nullopt;
  const auto inScheme = [](char c) {
    return platform::isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  };
  if (!platform::isAsciiLetter(argument[0]) ||
      !std::all_of(argument.begin(), argument.begin() + colon, inScheme))
    return std::nullopt;
  return platform::asciiLower(std::string_view(argument).substr(0, colon));
}

// The host path of a file URI as file managers pass it: file:///path, file://localhost/path
// or file:/path, with its bytes percent-encoded. Nothing for another machine's file.
std::optional<std::string> pathOfFileUri(const std::string& uri) {
  std::string_view rest = std::string_view(uri).substr(5);  // after "file:"
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::string_view host = rest.substr(0, rest.find('/'));
    if (!host.empty() && platform::asciiLower(host) != "localhost") return std::nullopt;
    rest.remove_prefix(host.size());
  }
  return QByteArray::fromPercentEncoding(QByteArray(rest.data(), qsizetype(rest.size())))
      .toStdString();
}

// The argument in drive form; nothing, and why, when it names no file or folder on a drive.
std::optional<StartPath> Locate(const std::string& argument, QString& why) {
  std::string path = argument;
  if (const std::optional<std::string> scheme = schemeOf(argument)) {
    const std::optional<std::string> local =
        *scheme == "file" ? pathOfFileUri(argument) : std::nullopt;
    if (!local) {
      why = QStringLiteral(
          "открываются только папки и файлы этого компьютера (пути и адреса file://)");
      return std::nullopt;
    }
    path = *local;
  }
  struct stat st;
  if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) {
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

// The file the list will hold and the viewer open: nothing for a folder.
bool OpensInViewer(const StartPath& target) {
  return platform::wildcardMatch("*.jpg", target.File);
}

[[noreturn]] void CannotOpen(const std::string& path, const QString& why) {
  const QString shown = QFile::decodeName(QByteArray::fromStdString(picture::isolated(path)));
  throw std::runtime_error(
      QStringLiteral("Не удалось открыть «%1»: %2").arg(shown, why).toStdString());
}

// As if the folder had been typed into the path box and entered; a file is then served
// by the listing of its folder, as a typed file path is. A file the list cannot hold is
// not left to show nothing without a word.
void GoTo(const StartPath& target) {
  Form1->KeepInHistory(target.Folder);
  GoToTyped(target.Folder, target.File);
  if (!target.File.empty() && !OpensInViewer(target))
    tk::ShowMessage(
        QStringLiteral("Файл «%1» не показан: в списке файлов только файлы *.jpg")
            .arg(QFile::decodeName(QByteArray::fromStdString(picture::isolated(target.File)))));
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

std::shared_ptr<picture::DecodeAhead> DecodeStartPictureEarly(const std::string& path,
                                                              QSize screenArea) {
  QString why;
  const std::optional<StartPath> target = Locate(path, why);
  if (!target || !OpensInViewer(*target)) return nullptr;
  const std::string displayName = target->Folder + target->File;
  const std::optional<std::string> host = platform::ToHostPath(displayName);
  if (!host) return nullptr;
  // As the viewer's picture control asks for it: fitted, centred, at one device pixel a pixel.
  picture::LoadOptions options;
  options.fitInto = ImageSizeFor(screenArea);
  options.drawnSize = true;
  auto ahead = std::make_shared<picture::DecodeAhead>();
  ahead->request(*host, displayName, options, picture::DecodeAhead::Use::Display);
  return ahead;
}

void OpenStartPath(const std::string& path, std::shared_ptr<picture::DecodeAhead> early) {
  QString why;
  const std::optional<StartPath> target = Locate(path, why);
  // The picture decodes while the program starts, for the viewer that will show it.
  if (target && OpensInViewer(*target))
    tk::Guard([&target, &early] {
      DecodeAheadMaximised(target->Folder + target->File, std::move(early));
    });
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
