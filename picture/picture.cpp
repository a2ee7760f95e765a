#include "picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "asciicase.h"
#include "jpeg.h"

namespace picture {

namespace {

// The extension of the path's last component, dot included; empty when it has none.
std::string extensionOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

bool isJpegExtension(const std::string& extension) {
  const std::string folded = platform::asciiLower(extension);
  return folded == ".jpg" || folded == ".jpeg";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// The file is read with read() as it is decoded: never mapped, so a file cut short by
// another program meanwhile gives a short picture, not a crash, and only a piece of it
// is held at a time. Opening without blocking makes a FIFO fail at once instead of
// waiting for a writer.
Picture loadPicture(const std::string& hostPath, const std::string& displayName,
                    const LoadOptions& options) {
  const std::string extension = extensionOf(hostPath);
  if (!isJpegExtension(extension))
    throw PictureError(Fault::UnknownExtension, displayName, extension);
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw PictureError(Fault::Open, displayName, errno);
  const FileDescriptor file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) throw PictureError(Fault::Open, displayName, errno);
  if (!S_ISREG(st.st_mode)) throw PictureError(Fault::NotRegularFile, displayName);
  if (st.st_size > kMaxFileBytes)
    throw PictureError(Fault::FileTooLarge, displayName, std::to_string(kMaxFileBytes >> 20));
  return decodeJpegFile(fd, displayName, options);
}

QRect fitRect(QSize pictureSize, QSize controlSize) {
  if (pictureSize.isEmpty() || controlSize.isEmpty()) return {};
  const qint64 w = pictureSize.width(), h = pictureSize.height();
  const qint64 cw = controlSize.width(), ch = controlSize.height();
  QSize drawn = pictureSize;
  if (w > cw || h > ch) {
    // Scale by the dimension that limits; the other is truncated, but never to nothing.
    if (cw * h <= ch * w)
      drawn = QSize(int(cw), int(std::max<qint64>(1, h * cw / w)));
    else
      drawn = QSize(int(std::max<qint64>(1, w * ch / h)), int(ch));
  }
  return QRect(QPoint((controlSize.width() - drawn.width()) / 2,
                      (controlSize.height() - drawn.height()) / 2),
               drawn);
}

}  // namespace picture
