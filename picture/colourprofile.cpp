#include "colourprofile.h"

#include <QColorSpace>
#include <exception>

namespace picture {

namespace {

// Real profiles of RGB spaces are a few kilobytes; a larger one is not worth reading.
constexpr qsizetype kMaxProfileSize = 1 << 20;

}  // namespace

std::optional<ToSrgb> ToSrgb::fromIccProfile(const QByteArray& profile) {
  if (profile.isEmpty() || profile.size() > kMaxProfileSize) return std::nullopt;
  try {
    const QColorSpace space = QColorSpace::fromIccProfile(profile);
    if (!space.isValid()) return std::nullopt;
    const QColorTransform transform = space.transformationToColorSpace(QColorSpace::SRgb);
    if (transform.isIdentity()) return std::nullopt;
    return ToSrgb(transform);
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory for its tables: shown as stored
  }
}

void ToSrgb::apply(QImage& image, const QRect& part) const {
  const QRect area = part & image.rect();
  if (area.isEmpty()) return;
  // A view of the part over the image's own rows, which the transform changes in place.
  uchar* const bits = const_cast<uchar*>(image.constBits());
  const qsizetype stride = image.bytesPerLine();
  QImage view(bits + area.y() * stride + area.x() * 4, area.width(), area.height(), stride,
              QImage::Format_RGB32);
  view.applyColorTransform(transform_);
}

}  // namespace picture
