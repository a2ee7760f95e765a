#include "image.h"

#include "accessible.h"
#include "ahead.h"
#include "application.h"
#include "drives.h"
#include "picture.h"
#include "properties.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <cerrno>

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
  if (!ahead_) ahead_ = std::make_unique<picture::DecodeAhead>();
  ahead_->request(*host, path, loadOptions());
  aheadPath_ = path;
}

void Image::DropDecodeAheadOutside(const std::string& folder) {
  const std::size_t slash = aheadPath_.rfind('\\');
  const bool within = slash != std::string::npos && aheadPath_.compare(0, slash + 1, folder) == 0;
  if (ahead_ && !within) ahead_->drop();
}

picture::LoadOptions Image::loadOptions() const {
  picture::LoadOptions options;
  if (property("proportional").toBool() || property("stretch").toBool())
    options.fitInto = deviceSize();
  // Decoded straight to the size it is drawn at: nothing larger is held, nothing scaled on paint.
  options.drawnSize = property("proportional").toBool() && property("center").toBool();
  return options;
}

void Image::load(const std::string& hostPath, const std::string& displayName) {
  settle();  // a failed load keeps it
  picture::LoadOptions options = loadOptions();
  bool shown = false;  // by the incremental display, whose last call shows the finished picture
  if (property("incrementalDisplay").toBool() && isVisible()) {
    options.progress = [this, &shown](const QImage& partial, const QRect& changed) {
      partial_ = &partial;
      // The first call replaces the picture shown before; then only what changed is drawn.
      if (shown)
        repaint(partOfControl(changed, partial.size()));
      else
        repaint();
      shown = true;
      partial_ = nullptr;
    };
  }
  picture::Picture loaded;
  try {
    std::optional<picture::Picture> ahead;
    if (ahead_) ahead = ahead_->take(hostPath, displayName, options);
    loaded = ahead ? std::move(*ahead) : picture::loadPicture(hostPath, displayName, options);
  } catch (...) {
    update();  // whatever an incremental display drew goes; the old picture is back
    throw;
  }
  hostPath_ = hostPath;
  displayName_ = displayName;
  takePicture(loaded);
  if (!shown) update();  // a picture decoded ahead, or without incremental display
  announceNewContent(this);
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
  scaled_ = QImage();
  update();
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
  if (partial_)
    drawPicture(painter, *partial_, partial_->size());
  else if (!image_.isNull())
    drawPicture(painter, image_, pictureSize_);
}

void Image::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scaled_ = QImage();
  // Decode again when the control now draws the picture larger than it was decoded.
  if (hostPath_.empty() || image_.isNull() || !property("proportional").toBool()) return;
  if (deviceTarget(pictureSize_).width() > image_.width() &&
      image_.width() < pictureSize_.width()) {
    try {
      load(hostPath_, displayName_);
    } catch (const std::exception&) {
      // The file changed or went away; keep the coarser picture already shown.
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
