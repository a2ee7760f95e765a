#include "image.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "accessible.h"
#include "ahead.h"
#include "application.h"
#include "detached.h"
#include "drives.h"
#include "loadloop.h"
#include "picture.h"
#include "properties.h"

namespace tk {

Image::Image(QWidget* parent) : QWidget(parent) { installAccessibility(); }

Image::~Image() = default;

bool Image::event(QEvent* event) {
  applyLayoutProperty(this, event);
  return QWidget::event(event);
}

void Image::LoadFromFile(const std::string& path) {
  const std::optional<std::string> host = platform::ToHostPath(path);
  if (!host) throw picture::PictureError(picture::Fault::NoSuchDrive, path);
  load(*host, path);
}

void Image::DecodeAhead(const std::string& path) {
  const std::optional<std::string> host = platform::ToHostPath(path);
  if (!host) return;
  if (!ahead_) ahead_ = std::make_shared<picture::DecodeAhead>();
  ahead_->request(*host, path, loadOptions());
  aheadPath_ = path;
}

void Image::DropDecodeAheadOutside(const std::string& folder) {
  if (!ahead_) return;
  const auto within = [&](const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash != std::string::npos && path.compare(0, slash + 1, folder) == 0;
  };
  if (!within(aheadPath_)) ahead_->dropAsked();
  if (!within(keptPath_)) ahead_->dropKept();
}

picture::LoadOptions Image::loadOptions() const {
  picture::LoadOptions options;
  if (property("proportional").toBool() || property("stretch").toBool())
    options.fitInto = deviceSize();
  // Decoded straight to the size it is drawn at: nothing larger is held, nothing scaled on paint.
  options.drawnSize = property("proportional").toBool() && property("center").toBool();
  return options;
}

// A load under way, shared by the control and the thread that loads.
struct Image::Loading {
  std::atomic<bool> abandon = false;
  std::function<void()> wake;  // set before the thread starts
  std::mutex mutex;
  // Incremental display: the rows as they come, copied from the decode, and the part of
  // them the control has not drawn yet.
  QImage shown;
  QRect changed;
  bool finished = false;
  std::optional<picture::Picture> picture;
  std::optional<platform::FileStamp> file;  // when its read began
  std::exception_ptr failure;

  void show(const QImage& partial, const QRect& part) {
    {
      const std::lock_guard lock(mutex);
      if (shown.size() != partial.size()) {
        shown = partial.copy();
      } else {
        const qsizetype bytes = qsizetype(part.width()) * 4;
        for (int y = part.top(); y <= part.bottom(); ++y)
          std::memcpy(shown.scanLine(y) + part.left() * 4,
                      partial.constScanLine(y) + part.left() * 4, std::size_t(bytes));
      }
      changed |= part;
    }
    wake();
  }
};

void Image::load(const std::string& hostPath, const std::string& displayName) {
  settle();  // a failed load keeps it
  const picture::LoadOptions shape = loadOptions();
  picture::LoadOptions options = shape;
  const auto loading = std::make_shared<Loading>();
  if (property("incrementalDisplay").toBool() && isVisible()) {
    options.progress = [loading](const QImage& partial, const QRect& changed) {
      loading->show(partial, changed);
    };
  }
  LoadLoop loop(loading->abandon);
  loading->wake = loop.Waker();
  picture::startDetached([loading, options, hostPath, displayName, ahead = ahead_] {
    std::optional<picture::Picture> loaded;
    std::optional<platform::FileStamp> file;
    std::exception_ptr failure;
    try {
      picture::LoadOptions own = options;
      own.abandon = &loading->abandon;
      if (ahead) {
        platform::FileStamp taken;
        loaded = ahead->take(hostPath, displayName, own, &taken);
        if (loaded) file = taken;
      }
      if (!loaded) {
        file = picture::StampBeforeRead(hostPath);
        loaded = picture::loadPicture(hostPath, displayName, own);
        if (file && !picture::Unchanged(hostPath, *file)) file.reset();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(loading->mutex);
      loading->picture = std::move(loaded);
      loading->file = file;
      loading->failure = failure;
      loading->finished = true;
    }
    loading->wake();
  });
  // A load into this control while another waits (an activation, say) supersedes it.
  Loading* const outer = std::exchange(underWay_, loading.get());
  if (outer) {
    outer->abandon = true;
    outer->wake();
  }
  const auto finished = [&] {
    const std::lock_guard lock(loading->mutex);
    return loading->finished;
  };
  // The first rows replace the picture shown before; then only what changed is drawn.
  const auto drawRows = [&] {
    QRect part;
    QSize size;
    {
      const std::lock_guard lock(loading->mutex);
      part = std::exchange(loading->changed, QRect());
      size = loading->shown.size();
    }
    if (part.isEmpty()) return;
    if (loading_) {
      repaint(partOfControl(part, size));
    } else {
      loading_ = loading;
      repaint();
    }
  };
  const auto end = [&] {
    underWay_ = outer;
    loading_.reset();
  };
  try {
    loop.Run(finished, drawRows);
    if (loading->abandon) throw Abandoned();  // whatever came of it is not wanted
    if (loading->failure) std::rethrow_exception(loading->failure);
  } catch (...) {
    end();
    update();  // whatever an incremental display drew goes; the old picture is back
    throw;
  }
  drawRows();  // the last of them: the finished picture
  const bool drawn = loading_ != nullptr;
  end();
  keepShown(hostPath);
  hostPath_ = hostPath;
  displayName_ = displayName;
  shownFor_ = shape;
  shownStamp_ = loading->file;
  takePicture(*loading->picture);
  if (!drawn) update();  // decoded ahead, or without incremental display
  announceNewContent(this);
  if (std::exchange(resizedMeanwhile_, false)) decodeAgainIfLarger();
}

void Image::LoadFromResource(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly))
    throw picture::PictureError(picture::Fault::Open, name.toStdString(), ENOENT);
  settle();
  // Decoded on a worker while the program goes on (the windows are built at start);
  // taken in when the picture is first needed.
  resource_ = std::async(std::launch::async, picture::loadPictureFromMemory, f.readAll(),
                         name.toStdString(), loadOptions());
  hostPath_.clear();
  displayName_.clear();
  shownStamp_.reset();
  scaled_ = QImage();
  update();
}

// The picture shown, replaced by one of another file, is kept for a step back to it.
void Image::keepShown(const std::string& nextHostPath) {
  if (!ahead_ || !shownStamp_ || image_.isNull() || hostPath_ == nextHostPath) return;
  ahead_->keep(hostPath_, displayName_, shownFor_, *shownStamp_,
               picture::Picture{std::move(image_), pictureSize_});
  keptPath_ = displayName_;
}

void Image::settle() const {
  if (!resource_.valid()) return;
  picture::Picture loaded = resource_.get();  // asked for earlier, it arrives now
  takePicture(loaded);
}

// Makes a loaded picture the one drawn.
void Image::takePicture(picture::Picture& loaded) const {
  image_ = std::move(loaded.image);
  image_.setDevicePixelRatio(devicePixelRatio());
  pictureSize_ = loaded.size;
  scaled_ = QImage();
}

void Image::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  setCursor(cursor == Cursor::crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QRect Image::DrawRect() const {
  settle();
  if (pictureSize_.isEmpty()) return {};
  if (property("proportional").toBool() && property("center").toBool())
    return picture::fitRect(pictureSize_, size());
  return QRect(QPoint(0, 0), pictureSize_);
}

QSize Image::deviceSize() const { return (QSizeF(size()) * devicePixelRatio()).toSize(); }

// Where a picture of the given size is drawn, in device pixels: a picture's pixel counts
// as a layout pixel, so the picture is the size the layout gives it, and a larger one is
// fitted to the screen's pixels, where it was decoded to be drawn pixel for pixel. The
// picture being decoded covers its drawn size, so it fits the same place within a pixel.
QRect Image::deviceTarget(QSize pictureSize) const {
  const QSize own = (QSizeF(pictureSize) * devicePixelRatio()).toSize();
  return property("center").toBool() ? picture::fitRect(own, deviceSize())
                                     : QRect(QPoint(0, 0), own);
}

// The part of the control whose pixels the given part of an image drawn there makes.
// Drawn scaled, a pixel blends the image's nearest rows and columns, so the part's
// neighbours are drawn again too: the last pixels of a band drawn before the next band
// came blended in the grey of its first row, not yet decoded.
QRect Image::partOfControl(const QRect& part, QSize imageSize) const {
  const QRectF target = deviceTarget(imageSize);
  const QRect source = target.size() == QSizeF(imageSize)
                           ? part
                           : part.adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), imageSize);
  const qreal sx = target.width() / imageSize.width(), sy = target.height() / imageSize.height();
  const qreal ratio = devicePixelRatio();
  return QRectF((target.x() + source.x() * sx) / ratio, (target.y() + source.y() * sy) / ratio,
                source.width() * sx / ratio, source.height() * sy / ratio)
      .toAlignedRect();
}

void Image::drawPicture(QPainter& painter, const QImage& image, QSize pictureSize) {
  const QRect target = deviceTarget(pictureSize);
  const qreal ratio = devicePixelRatio();
  const QRectF logical(target.x() / ratio, target.y() / ratio, target.width() / ratio,
                       target.height() / ratio);
  if (image.size() == target.size()) {
    painter.drawImage(logical, image, QRectF(image.rect()));  // pixel for pixel
  } else if (&image == &image_) {
    if (scaled_.size() != target.size())
      scaled_ = image_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(logical, scaled_, QRectF(scaled_.rect()));
  } else {
    // A picture still being decoded changes between draws: scale it each time.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(logical, image, QRectF(image.rect()));
  }
}

void Image::paintEvent(QPaintEvent*) {
  settle();
  QPainter painter(this);
  if (loading_) {
    const std::lock_guard lock(loading_->mutex);
    drawPicture(painter, loading_->shown, loading_->shown.size());
  } else if (!image_.isNull())
    drawPicture(painter, image_, pictureSize_);
}

void Image::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scaled_ = QImage();
  if (underWay_)
    resizedMeanwhile_ = true;  // the picture on its way is looked at once it is in
  else
    decodeAgainIfLarger();
}

// Decodes again when the control now draws the picture larger than it was decoded.
void Image::decodeAgainIfLarger() {
  if (underWay_) return;  // a later load is on its way, decoded for the size of now
  if (hostPath_.empty() || image_.isNull() || !property("proportional").toBool()) return;
  if (deviceTarget(pictureSize_).width() > image_.width() &&
      image_.width() < pictureSize_.width()) {
    try {
      load(hostPath_, displayName_);
    } catch (const std::exception&) {
      // The file changed or went away, or new input came; keep the coarser picture shown.
    }
  }
}

void Image::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
    Guard(OnClick);
}

void Image::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) Guard(OnDblClick);
}

}  // namespace tk
