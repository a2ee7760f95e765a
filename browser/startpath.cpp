#include "startpath.h"

#include "application.h"
#include "drives.h"
#include "unit1.h"

#include <QFile>

#include <sys/stat.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void CannotOpen(const std::string& path, const QString& why) {
  const QString shown = QFile::decodeName(QByteArray::fromStdString(path));
  throw std::runtime_error(
      QStringLiteral("Не удалось открыть «%1»: %2").arg(shown, why).toStdString());
}

void GoToStartPath(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    CannotOpen(path, QStringLiteral("такого файла или папки нет"));
  std::optional<std::string> folder = platform::FromHostPath(path);
  if (!folder) CannotOpen(path, QStringLiteral("он не лежит ни на одном диске"));
  if (!S_ISDIR(st.st_mode)) {
    // The file is served by the listing of its folder, as a typed file path is.
    const std::size_t slash = folder->rfind('\\');
    PendingFileName = folder->substr(slash + 1);
    OpenPending = true;
    folder->resize(slash + 1);
  }
  if (folder->back() != '\\') *folder += '\\';
  Form1->ComboBox1->SetText(*folder);
  Form1->ComboBox1KeyPress('\r');
}

}  // namespace

void OpenStartPath(const std::string& path) {
  tk::Guard([&path] { GoToStartPath(path); });
}
