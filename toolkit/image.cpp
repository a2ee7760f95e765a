#include "image.h"

#include "ahead.h"
#include "application.h"
#include "drives.h"
#include "picture.h"
#include "properties.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>

namespace tk {

Image::Image(QWidget* parent) : QWidget(parent) {}

Image::~Image() = default;

bool Image::event(QEvent* event) {
  applyLayoutProperty(this, event);
  return QWidget::event(event);
}

void Image::LoadFromFile(const std::string& path) {
  const std::optional<std::string> host = platform::ToHostPath(path);
  if (!host) throw picture::PictureError("Cannot open " + path + ": no such drive");
  load(*host, path);
}

void Image::DecodeAhead(const std::string& path) {
  const std::optional<std::string> host = platform::ToHostPath(path);
  if (!host) return;
  if (!ahead_) ahead_ = std::make_unique<picture::DecodeAhead>();
  ahead_->request(*host, path, loadOptions());
}

picture::LoadOptions Image::loadOptions() const {
  picture::LoadOptions options;
  if (property("proportional").toBool() || property("stretch").toBool()) options.fitInto = size();
  // Decoded straight to the size it is drawn at: nothing larger is held, nothing scaled on paint.
  options.drawnSize = property("proportional").toBool() && property("center").toBool();
  return options;
}

void Image::load(const std::string& hostPath, const std::string& displayName) {
  picture::LoadOptions options = loadOptions();
  if (property("incrementalDisplay").toBool() && isVisible()) {
    options.progress = [this](const QImage& partial, const QRect&) {
      partial_ = &partial;
      repaint();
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
  image_ = std::move(loaded.image);
  pictureSize_ = loaded.size;
  hostPath_ = hostPath;
  displayName_ = displayName;
  scaled_ = QImage();
  update();
}

void Image::LoadFromResource(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) throw picture::PictureError("Cannot open " + name.toStdString());
  const QByteArray bytes = f.readAll();
  picture::Picture loaded =
      picture::loadPictureFromMemory(bytes, name.toStdString(), loadOptions());
  image_ = std::move(loaded.image);
  pictureSize_ = loaded.size;
  hostPath_.clear();
  scaled_ = QImage();
  update();
}

void Image::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  setCursor(cursor == Cursor::crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QRect Image::DrawRect() const {
  if (pictureSize_.isEmpty()) return {};
  if (property("proportional").toBool() && property("center").toBool())
    return picture::fitRect(pictureSize_, size());
  return QRect(QPoint(0, 0), pictureSize_);
}

void Image::drawPicture(const QImage& image, QSize pictureSize) {
  QPainter p(this);
  const QRect target = property("center").toBool() ? picture::fitRect(pictureSize, size())
                                                   : QRect(QPoint(0, 0), pictureSize);
  if (image.size() == target.size()) {
    p.drawImage(target.topLeft(), image);
  } else if (&image == &image_) {
    if (scaled_.size() != target.size())
      scaled_ = image_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(target.topLeft(), scaled_);
  } else {
    // A picture still being decoded changes between draws: scale it each time.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
  }
}

void Image::paintEvent(QPaintEvent*) {
  if (partial_) {
    // The decoder's output covers the drawn size, so it fits the same rectangle within a pixel.
    drawPicture(*partial_, partial_->size());
    return;
  }
  if (!image_.isNull()) drawPicture(image_, pictureSize_);
}

void Image::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scaled_ = QImage();
  // Decode again when the control now draws the picture larger than it was decoded.
  if (hostPath_.empty() || image_.isNull() || !property("proportional").toBool()) return;
  const QRect target = picture::fitRect(pictureSize_, size());
  if (target.width() > image_.width() && image_.width() < pictureSize_.width()) {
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
