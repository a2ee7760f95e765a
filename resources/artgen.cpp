// Draws the program's built-in pictures: the preview's placeholder, the two
// pictures of the About window, the application icon at the given sizes and the drive
// chooser's removable drive. Run by the build.
//   artgen OUTDIR ICONSIZE...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdlib>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
// clang-format on

namespace {

bool saveJpeg(const QImage& source, const QString& path) {
  const QImage img = source.convertToFormat(QImage::Format_RGB888);
  FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = img.width();
  cinfo.image_height = img.height();
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 88, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(img.constScanLine(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(f) == 0;
}

// A quill over a landscape at dusk: hills, a low sun and a feather.
void drawScene(QPainter& p, QSize size, double hue) {
  const double w = size.width(), h = size.height();
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor::fromHsvF(hue, 0.55, 0.55));
  sky.setColorAt(0.6, QColor::fromHsvF(std::fmod(hue + 0.08, 1.0), 0.45, 0.95));
  sky.setColorAt(1, QColor(250, 220, 170));
  p.fillRect(QRectF(0, 0, w, h), sky);
  QRadialGradient sun(w * 0.7, h * 0.55, w * 0.22);
  sun.setColorAt(0, QColor(255, 245, 200));
  sun.setColorAt(0.4, QColor(255, 200, 120, 200));
  sun.setColorAt(1, QColor(255, 200, 120, 0));
  p.fillRect(QRectF(0, 0, w, h), sun);
  for (int i = 0; i < 3; ++i) {
    QPainterPath hill;
    const double base = h * (0.62 + 0.1 * i);
    hill.moveTo(0, h);
    hill.lineTo(0, base);
    hill.cubicTo(w * 0.3, base - h * (0.12 - 0.03 * i), w * 0.6, base + h * 0.08, w,
                 base - h * 0.05);
    hill.lineTo(w, h);
    p.fillPath(hill, QColor::fromHsvF(std::fmod(hue + 0.3, 1.0), 0.5, 0.45 - 0.1 * i));
  }
  QPainterPath quill;
  quill.moveTo(w * 0.22, h * 0.82);
  quill.cubicTo(w * 0.25, h * 0.45, w * 0.45, h * 0.2, w * 0.62, h * 0.08);
  quill.cubicTo(w * 0.5, h * 0.3, w * 0.38, h * 0.55, w * 0.22, h * 0.82);
  QLinearGradient vane(w * 0.2, h * 0.8, w * 0.6, h * 0.1);
  vane.setColorAt(0, QColor(240, 240, 250));
  vane.setColorAt(1, QColor(120, 120, 190));
  p.fillPath(quill, vane);
  p.setPen(QPen(QColor(60, 50, 90), std::max(1.0, w / 150)));
  p.drawLine(QPointF(w * 0.2, h * 0.88), QPointF(w * 0.6, h * 0.1));
}

QImage scene(QSize size, double hue) {
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  drawScene(p, size, hue);
  return img;
}

// Drawn at each size rather than scaled from one, so that the small ones stay sharp.
QImage icon(int side) {
  QImage img(side, side, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 48.0, side / 48.0);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(2, 6, 44, 36), 6, 6);
  p.setClipPath(frame);
  drawScene(p, QSize(48, 48), 0.62);
  p.setClipping(false);
  p.setPen(QPen(QColor(40, 40, 80), std::max(2.0, 48.0 / side)));  // a pixel at least
  p.drawPath(frame);
  return img;
}

// The drive chooser's removable drive, where the desktop's theme has none: a USB stick.
QImage removableDrive() {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(200, 200, 205));  // the plug
  p.drawRect(QRectF(11.5, 2.5, 9, 8));
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(QRectF(13.5, 5, 2, 2));
  p.drawRect(QRectF(16.5, 5, 2, 2));
  p.setBrush(QColor(40, 90, 170));  // the body
  p.drawRoundedRect(QRectF(8.5, 10.5, 15, 19), 3, 3);
  p.setBrush(QColor(250, 200, 60));  // its light
  p.drawEllipse(QRectF(14, 24, 4, 3));
  return img;
}

// In the icon theme's folders, as they are installed.
bool saveIcons(const QString& out, const QList<int>& sides) {
  for (const int side : sides) {
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(side);
    if (!QDir().mkpath(folder) || !icon(side).save(folder + QStringLiteral("/quillora.png"), "PNG"))
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts and painting need it
  QList<int> sides;
  for (int i = 2; i < argc; ++i) sides << std::atoi(argv[i]);
  if (argc < 3 || sides.contains(0)) {
    std::fprintf(stderr, "usage: artgen OUTDIR ICONSIZE...\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const bool ok =
      saveJpeg(scene(QSize(759, 1024), 0.62), out + QStringLiteral("/placeholder.jpg")) &&
      saveJpeg(scene(QSize(120, 153), 0.08), out + QStringLiteral("/about1.jpg")) &&
      saveJpeg(scene(QSize(120, 154), 0.78), out + QStringLiteral("/about2.jpg")) &&
      removableDrive().save(out + QStringLiteral("/removable.png"), "PNG") && saveIcons(out, sides);
  return ok ? 0 : 1;
}
