// How the picture controls draw, on a screen of two device pixels per layout pixel: the
// preview and the viewer decode to the screen's pixels and draw them one for one while
// the layout keeps its sizes, and the viewer's incremental display draws only the rows
// that came, seamless where it draws a picture scaled up.
#include <QBackingStore>
#include <QPaintEvent>
#include <QTemporaryDir>

#include "fixtures.h"
#include "picture.h"
#include "program.h"

namespace {

// Where an image drawn centred in a grab of the control lies, in device pixels.
QRect centred(QSize image, QSize grab) {
  return QRect(QPoint((grab.width() - image.width()) / 2, (grab.height() - image.height()) / 2),
               image);
}

// The share of neighbouring pixels, across and down, that are the same.
double sameNeighbours(const QImage& image, const QRect& area) {
  qsizetype same = 0, pairs = 0;
  for (int y = area.top(); y < area.bottom(); ++y) {
    for (int x = area.left(); x < area.right(); ++x) {
      same += (image.pixel(x, y) == image.pixel(x + 1, y)) +
              (image.pixel(x, y) == image.pixel(x, y + 1));
      pairs += 2;
    }
  }
  return double(same) / double(pairs);
}

// Records the parts of a control that its paints draw.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
  QList<QRect> rects;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects.append(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }
};

}  // namespace

class TestDrawing : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

  QString at(const QString& name) const { return drive_->filePath(name); }

 private Q_SLOTS:
  void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
    // Noise in every pixel: a picture drawn doubled shows half its neighbouring pixels
    // the same; drawn pixel for pixel, chance makes well under one in a hundred so.
    fixtures::writeJpeg(at("a.jpg"), {.width = 2400, .height = 1800, .quality = 95, .noise = 127});
    fixtures::writeJpeg(at("b.jpg"), {.width = 1600, .height = 1200, .seed = 2});
    fixtures::writeJpeg(at("c.jpg"), {.width = 1600, .height = 1200, .seed = 3});
    fixtures::startProgram();
  }
  void cleanup() { fixtures::stopProgram(); }

  void drawsScreenPixels_data() {
    QTest::addColumn<bool>("viewer");
    QTest::newRow("preview") << false;
    QTest::newRow("viewer") << true;
  }
  void drawsScreenPixels() {
    QFETCH(bool, viewer);
    fixtures::clickItem(Form1->ListBox2, "a.jpg");
    tk::Image* image = Form1->Image1;
    if (viewer) {
      fixtures::doubleClickItem(Form1->ListBox2, "a.jpg");
      QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
      image = Form2->Image1;
    }
    QCOMPARE(image->PictureSize(), QSize(2400, 1800));
    QCOMPARE(image->DrawRect(), picture::fitRect({2400, 1800}, image->size()));
    const QImage& decoded = image->Decoded();
    QCOMPARE(decoded.size(), picture::fitRect({2400, 1800}, image->size() * 2).size());
    QCOMPARE(decoded.devicePixelRatio(), 2.0);

    const QImage shown = image->grab().toImage();
    QCOMPARE(shown.size(), image->size() * 2);
    const QRect area = centred(decoded.size(), shown.size());
    qsizetype differ = 0;
    for (int y = 0; y < decoded.height(); ++y)
      for (int x = 0; x < decoded.width(); ++x)
        differ += shown.pixel(area.topLeft() + QPoint(x, y)) != decoded.pixel(x, y);
    QCOMPARE(differ, 0);
    const double same = sameNeighbours(shown, area);
    QVERIFY2(same < 0.01, qPrintable(QString::number(same)));
  }

  // A step onto a picture not decoded ahead: the first draw replaces the picture shown
  // before, the next ones draw the rows that came, and nothing is drawn again after.
  void drawsTheRowsThatCame() {
    fixtures::doubleClickItem(Form1->ListBox2, "b.jpg");
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    // Back to a.jpg, which has c.jpg, the one before it, decoded ahead; then on to b.jpg,
    // written anew meanwhile, so that the picture of it kept for this step is not taken.
    QTest::mouseClick(Form2->SpeedButton1, Qt::LeftButton);
    QCOMPARE(Form2->Caption(), std::string("D:\\a.jpg"));
    fixtures::writeJpeg(at("b.jpg"), {.width = 1600, .height = 1200, .seed = 4});
    QCoreApplication::processEvents();
    PaintLog log(Form2->Image1);
    QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);
    QCOMPARE(Form2->Caption(), std::string("D:\\b.jpg"));
    QCoreApplication::processEvents();
    const QRect whole = Form2->Image1->rect(), drawn = Form2->Image1->DrawRect();
    // After each quarter of the rows; quarters that came while the window was busy drawing
    // are drawn together.
    QVERIFY2(log.rects.size() >= 2 && log.rects.size() <= 4,
             qPrintable(QString::number(log.rects.size())));
    QCOMPARE(log.rects.first(), whole);
    // Bands across the picture, each going on where the last ended, from below the first
    // quarter of the rows. The picture lies on device pixels, so its edges and the bands'
    // may fall inside a layout pixel, which is then drawn with both.
    QVERIFY(log.rects[1].top() > drawn.top());
    for (qsizetype i = 1; i < log.rects.size(); ++i) {
      const QRect& band = log.rects[i];
      QVERIFY(drawn.adjusted(0, -1, 0, 1).contains(band));
      QCOMPARE(band.width(), drawn.width());
      QVERIFY(band.height() <= drawn.height() * 3 / 4 + 2);  // never the first quarter again
      if (i > 1)
        QVERIFY(band.top() > log.rects[i - 1].top() && band.top() <= log.rects[i - 1].bottom() + 1);
    }
    QVERIFY(log.rects.last().bottom() >= drawn.bottom());
  }

  // A picture smaller than the viewer is drawn scaled up, each screen pixel blending the
  // picture's nearest pixels, while its rows come: what the incremental display leaves on
  // the screen is, row for row, a plain decode as the viewer draws it whole. Whether the
  // edges of the bands of rows fall on the edges of layout pixels depends on where the
  // picture lies, which its size decides; a turned picture's bands go down its columns.
  void scaledBandsLeaveNoSeam_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("orientation");
    QTest::newRow("200 rows") << 200 << 1;
    QTest::newRow("201 rows") << 201 << 1;
    QTest::newRow("turned, 200 rows") << 200 << 6;
    QTest::newRow("turned, 201 rows") << 201 << 6;
  }
  void scaledBandsLeaveNoSeam() {
    QFETCH(int, rows);
    QFETCH(int, orientation);
    fixtures::writeJpeg(at("small.jpg"), {.width = 300,
                                          .height = rows,
                                          .quality = 95,
                                          .orientation = orientation,
                                          .seed = 4,
                                          .noise = 127});
    fixtures::enterPath(QStringLiteral("D:\\"));
    // The viewer shown once, then the list again: the picture opened next was not decoded
    // ahead (the one after a.jpg was), so it is drawn as it comes, on a window on the screen.
    fixtures::doubleClickItem(Form1->ListBox2, "a.jpg");
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QTest::mouseDClick(Form2->Image1, Qt::LeftButton);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
    fixtures::doubleClickItem(Form1->ListBox2, "small.jpg");
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    tk::Image* image = Form2->Image1;
    const QSize device = image->size() * 2;

    // What the window's paints left in its backing store, which is the screen's image here.
    QPaintDevice* store = Form2->backingStore()->paintDevice();
    QCOMPARE(store->devType(), int(QInternal::Image));
    const QImage screen =
        static_cast<QImage*>(store)->copy(QRect(image->mapTo(Form2, QPoint()) * 2, device));

    picture::LoadOptions plain;
    plain.fitInto = device;
    plain.drawnSize = true;
    QImage decoded = picture::loadPicture(at("small.jpg").toStdString(), "small.jpg", plain).image;
    QCOMPARE(decoded.size(), image->PictureSize());  // its own size, drawn doubled
    decoded.setDevicePixelRatio(2);
    QCOMPARE(image->Decoded(), decoded);
    // The control draws the finished picture afresh; its scaling and the one for a picture
    // being decoded round apart by up to two levels.
    const QImage whole = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(whole.size(), screen.size());
    const QRect area = centred(decoded.size() * 2, whole.size());
    QStringList wrongRows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      int worst = 0;
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb a = screen.pixel(x, y), b = whole.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
      if (worst > 2) wrongRows.append(QString::number(y - area.top()));
    }
    QVERIFY2(wrongRows.isEmpty(), qPrintable(QString("%1 rows drawn wrong: %2")
                                                 .arg(wrongRows.size())
                                                 .arg(wrongRows.mid(0, 10).join(' '))));
  }
};

int main(int argc, char** argv) {
  qputenv("QT_SCALE_FACTOR", "2");  // read when the application starts
  tk::Application app(argc, argv);
  TestDrawing test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_drawing.moc"
