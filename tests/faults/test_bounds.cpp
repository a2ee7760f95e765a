// Small files that claim huge pictures, met through the real windows: each is shown or
// refused within the memory budget and in a time that follows the data it really holds.
// Every row prints its time and peak, so the figures can be read off a run.
#include <fcntl.h>
#include <unistd.h>

#include <QMap>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "budget.h"
#include "cost.h"
#include "fixtures.h"
#include "jpegtools.h"
#include "program.h"

using fixtures::Cost;
using fixtures::costOf;
using fixtures::doubleClickItem;

namespace {

constexpr qint64 kMiB = 1 << 20;
// None of these files holds data for more than a few mebibytes of work, though the
// coefficients of several scans may be allocated up to the budget.
constexpr qint64 kPeakMiB = 32, kAllocatedMiB = 256;

const QByteArray& smallProgressive() {
  static const QByteArray bytes = fixtures::makeJpeg({.progressive = true});
  return bytes;
}

QByteArray claiming(const QByteArray& jpeg, int side) {
  return jpegtools::withFrameSize(jpeg, side, side);
}

// A file that grows while it is read: another program appending to it, faster than the
// picture can be decoded.
class Appender {
 public:
  // Returns once the file holds ahead bytes more, so that the reading starts behind.
  Appender(const QString& path, qint64 ahead) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    thread_ = std::thread([this] {
      const std::vector<char> zeros(kMiB);
      // Up to 1 GiB, a mebibyte at a time.
      for (int i = 0; i < 1024 && !stop_; ++i) {
        if (::write(fd_, zeros.data(), zeros.size()) != ssize_t(zeros.size())) break;
        written_ += kMiB;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    while (written_ < ahead) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Appender() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

 private:
  int fd_;
  std::atomic<bool> stop_ = false;
  std::atomic<qint64> written_ = 0;
  std::thread thread_;
};

}  // namespace

class TestBounds : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

  QString at(const QString& name) const { return drive_->filePath(name); }

  // A file of the given size whose first bytes are these, the rest a hole.
  void writeSparse(const QString& name, const QByteArray& start, qint64 size) {
    fixtures::writeFile(at(name), start);
    QFile file(at(name));
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(size));
  }

  void makeEntry(const QString& kind) {
    const QString b = QStringLiteral("b.jpg");
    const QByteArray baseline = fixtures::makeJpeg({.width = 8, .height = 8});
    const QByteArray header65500 =
        claiming(baseline, 65500).left(jpegtools::firstScanData(baseline));
    if (kind == "progressive 9000") {
      fixtures::writeFile(at(b), claiming(smallProgressive(), 9000));
    } else if (kind == "progressive 16000") {
      fixtures::writeFile(at(b), claiming(smallProgressive(), 16000));
    } else if (kind == "scan per component 12000") {
      fixtures::writeFile(at(b),
                          claiming(jpegtools::withScanPerComponent(fixtures::makeJpeg({})), 12000));
    } else if (kind == "65500 ending at once") {
      fixtures::writeFile(at(b), claiming(baseline, 65500));
    } else if (kind == "sparse 1 GiB") {
      writeSparse(b, header65500, qint64(1) << 30);
    } else if (kind == "sparse 200 MiB") {
      writeSparse(b, header65500, 200 * kMiB);
    } else if (kind == "SOI and 1 GiB of zeros") {
      writeSparse(b, QByteArray("\xff\xd8", 2), qint64(1) << 30);
    } else if (kind == "SOI and 200 MiB of zeros") {
      writeSparse(b, QByteArray("\xff\xd8", 2), 200 * kMiB);
    } else if (kind == "growing") {
      fixtures::writeFile(at(b), header65500);
    } else {
      QFAIL(qPrintable("unknown kind " + kind));
    }
  }

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
  }
  void cleanup() { fixtures::stopProgram(); }

  // One hostile entry b.jpg between two good files, loaded by the preview or by the
  // viewer stepping back onto it (so that it was not decoded ahead). The work is the
  // point here: a file under 1 MB is shown or refused within 0.5 s of CPU time, any other
  // within 1 s plus its size at 100 MB/s. The ceiling is twice that.
  void hostileEntry_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("message");  // how the error box's text begins; empty: shown
    QTest::addColumn<int>("boundMs");
    const QString needs =
        QStringLiteral("Изображение в файле D:\\b.jpg слишком большое: для него нужно ");
    const QString over = QStringLiteral("Файл D:\\b.jpg слишком большой: больше 256 МБ");
    const QString grew =
        QStringLiteral("Файл D:\\b.jpg слишком большой: пока он читался, он вырос больше 256 МБ");
    const QString noImage = QStringLiteral(
        "Файл D:\\b.jpg повреждён или не является изображением JPEG (JPEG datastream contains no "
        "image)");
    const int small = 500, of200MiB = 1000 + 2097, of256MiB = 1000 + 2684;
    for (const bool viewer : {false, true}) {
      const char* where = viewer ? "viewer" : "preview";
      QTest::addRow("progressive claiming 9000, %s", where)
          << "progressive 9000" << viewer << QString() << small;
      QTest::addRow("progressive claiming 16000, %s", where)
          << "progressive 16000" << viewer << needs << small;
      QTest::addRow("a scan per component claiming 12000, %s", where)
          << "scan per component 12000" << viewer << needs << small;
      QTest::addRow("65500 x 65500, the data ending at once, %s", where)
          << "65500 ending at once" << viewer << QString() << small;
      QTest::addRow("sparse 1 GiB, %s", where) << "sparse 1 GiB" << viewer << over << small;
      QTest::addRow("sparse 200 MiB, %s", where)
          << "sparse 200 MiB" << viewer << QString() << of200MiB;
      QTest::addRow("SOI and 1 GiB of zeros, %s", where)
          << "SOI and 1 GiB of zeros" << viewer << over << small;
      QTest::addRow("SOI and 200 MiB of zeros, %s", where)
          << "SOI and 200 MiB of zeros" << viewer << noImage << of200MiB;
      QTest::addRow("growing while it is read, %s", where)
          << "growing" << viewer << grew << of256MiB;
    }
  }
  void hostileEntry() {
    QFETCH(QString, kind);
    QFETCH(bool, viewer);
    QFETCH(QString, message);
    QFETCH(int, boundMs);
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {.width = 300, .height = 200, .seed = 1});
    fixtures::writeJpeg(at(QStringLiteral("c.jpg")), {.width = 40, .height = 30, .seed = 3});
    makeEntry(kind);
    if (QTest::currentTestFailed()) return;
    fixtures::startProgram();
    if (viewer) {
      doubleClickItem(Form1->ListBox2, QStringLiteral("c.jpg"));
      QTRY_COMPARE(Form2->Caption(), std::string("D:\\c.jpg"));
      QTest::qWait(300);  // what the viewer decodes ahead (a.jpg) is done
    }
    tk::Image* image = viewer ? Form2->Image1 : Form1->Image1;
    const QSize before = image->PictureSize();
    fixtures::BoxAnswerer boxes;
    std::unique_ptr<Appender> appender;
    if (kind == "growing")
      appender = std::make_unique<Appender>(at(QStringLiteral("b.jpg")), 16 * kMiB);
    const Cost cost = costOf([&] {
      if (viewer)
        QTest::keyClick(Form2, Qt::Key_Backspace);
      else
        fixtures::clickItem(Form1->ListBox2, QStringLiteral("b.jpg"));
    });
    appender.reset();
    qInfo("%s: %lld ms, %lld ms of CPU, peak %lld MiB; %s", QTest::currentDataTag(), cost.wallMs,
          cost.cpuMs, cost.peakMiB,
          qPrintable(boxes.texts.isEmpty() ? QStringLiteral("shown") : boxes.texts.join(" | ")));
    if (message.isEmpty()) {
      QCOMPARE(boxes.texts, QStringList());
      QVERIFY(image->PictureSize() != before);
    } else {
      QCOMPARE(boxes.texts.size(), 1);
      QVERIFY2(boxes.texts.first().startsWith(message), qPrintable(boxes.texts.first()));
      QCOMPARE(image->PictureSize(), before);  // a failed load keeps the picture
    }
    // CPU time, of every thread: a busy machine stretches the wall-clock time, not the work.
    QVERIFY2(cost.cpuMs <= fixtures::ceilingMs(2 * boundMs),
             qPrintable(QString::number(cost.cpuMs)));
    QVERIFY2(cost.peakMiB <= fixtures::resident(kPeakMiB, kAllocatedMiB),
             qPrintable(QString::number(cost.peakMiB)));
  }

  // Real photos larger than the budget allows (the coefficients of a progressive 4:4:4
  // photo of 48 megapixels alone take 275 MiB) show in the preview and in the viewer,
  // when the machine has the memory.
  void showsRealPhotosPastTheBudget_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("viewer");
    for (const bool viewer : {false, true}) {
      const char* where = viewer ? "viewer" : "preview";
      QTest::addRow("8000 x 6000, %s", where) << QSize(8000, 6000) << viewer;
      QTest::addRow("100 megapixels, %s", where) << QSize(12000, 8333) << viewer;
    }
  }
  void showsRealPhotosPastTheBudget() {
    QFETCH(QSize, size);
    QFETCH(bool, viewer);
    // Its coefficients: 128 bytes a block, three blocks for each 8 x 8 pixels.
    const qint64 needMiB =
        ((size.width() + 7) / 8) * qint64((size.height() + 7) / 8) * 3 * 128 / kMiB + 16;
    const qint64 availableMiB = qint64(picture::MemoryBudget::machineAvailable() >> 20);
    if (availableMiB / 2 < fixtures::resident(needMiB))
      QSKIP(qPrintable(QStringLiteral("needs %1 MiB, half of what this machine has available "
                                      "is %2 MiB")
                           .arg(fixtures::resident(needMiB))
                           .arg(availableMiB / 2)));
    // Smooth, with no noise, such a photo is 2 MB and 16 MB: made once for both windows.
    static QMap<int, QByteArray> photos;
    if (!photos.contains(size.width()))
      photos[size.width()] = fixtures::makeJpeg({.width = size.width(),
                                                 .height = size.height(),
                                                 .progressive = true,
                                                 .noise = 0,
                                                 .fullChroma = true});
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {.width = 300, .height = 200, .seed = 1});
    fixtures::writeJpeg(at(QStringLiteral("c.jpg")), {.width = 40, .height = 30, .seed = 3});
    fixtures::writeFile(at(QStringLiteral("b.jpg")), photos[size.width()]);
    fixtures::startProgram();
    fixtures::BoxAnswerer boxes;
    if (viewer) {
      doubleClickItem(Form1->ListBox2, QStringLiteral("c.jpg"));
      QTRY_COMPARE(Form2->Caption(), std::string("D:\\c.jpg"));
      QTest::keyClick(Form2, Qt::Key_Backspace);
    } else {
      fixtures::clickItem(Form1->ListBox2, QStringLiteral("b.jpg"));
    }
    tk::Image* image = viewer ? Form2->Image1 : Form1->Image1;
    QCOMPARE(boxes.texts, QStringList());
    QCOMPARE(image->PictureSize(), size);
  }

  // A slide show over four such files, the viewer's decode and the one ahead at once: each
  // costs what its data holds.
  void slideShowOfFourClaims() {
    const int sides[] = {9000, 8800, 8600, 8400};
    for (int i = 0; i < 4; ++i)
      fixtures::writeFile(at(QStringLiteral("%1.jpg").arg(i)),
                          claiming(smallProgressive(), sides[i]));
    fixtures::startProgram();
    fixtures::BoxAnswerer boxes;
    const Cost cost = costOf([&] {
      doubleClickItem(Form1->ListBox2, QStringLiteral("0.jpg"));
      QTRY_COMPARE(Form2->Caption(), std::string("D:\\0.jpg"));
      Form2->Timer1->SetInterval(50);
      Form2->SpeedButton3->Click();
      QTRY_COMPARE_WITH_TIMEOUT(ViewerIndex, 3, 20000);
      QTRY_COMPARE_WITH_TIMEOUT(ViewerIndex, 0, 20000);
      Form2->SpeedButton3->Click();
    });
    qInfo("four claims in a slide show: %lld ms, %lld ms of CPU, peak %lld MiB", cost.wallMs,
          cost.cpuMs, cost.peakMiB);
    QCOMPARE(boxes.texts, QStringList());
    QVERIFY2(cost.peakMiB <= fixtures::resident(kPeakMiB, kAllocatedMiB),
             qPrintable(QString::number(cost.peakMiB)));
  }
};

QUILLORA_TEST_MAIN(TestBounds)
#include "test_bounds.moc"
