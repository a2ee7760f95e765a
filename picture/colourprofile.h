// Pictures whose file carries an ICC colour profile, shown in the screen's colours: their
// pixels converted from the colour space the profile describes to sRGB.
#pragma once

#include <QByteArray>
#include <QColorTransform>
#include <QImage>
#include <QRect>
#include <optional>

namespace picture {

class ToSrgb {
 public:
  // The conversion from the colour space of an RGB profile. Nothing when there is nothing
  // to do (the profile describes sRGB) or the profile cannot be used (damaged, hostile,
  // too large, or of a kind Qt does not read, such as CMYK): the picture is then shown as
  // it is stored, as a picture without a profile is.
  static std::optional<ToSrgb> fromIccProfile(const QByteArray& profile);

  // Converts a part of a Format_RGB32 image in place, leaving the image's data where it
  // is (nothing is detached or copied).
  void apply(QImage& image, const QRect& part) const;

 private:
  explicit ToSrgb(const QColorTransform& transform) : transform_(transform) {}

  QColorTransform transform_;
};

}  // namespace picture
