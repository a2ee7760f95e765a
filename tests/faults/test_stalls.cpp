// Reads that stall, as on a share that stopped answering, or crawl, as from slow media,
// met through the real windows: the window goes on answering, the user's input abandons
// the load it waits for and is then handled, the rows that came are drawn, and the
// program ends when its main window closes even with a read stuck for good.
#include <QCloseEvent>
#include <QProcess>
#include <QTimer>

#include "fixtures.h"
#include "program.h"
#include "slowreads.h"
#include "startpath.h"

using fixtures::SlowReads;

Q_DECLARE_METATYPE(SlowReads::Kind)

namespace {

// Counts the control's draws.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    count += event->type() == QEvent::Paint;
    return false;
  }
};

// Runs step every few milliseconds from whatever loop runs, a load's wait too, until it
// reports done.
class Meanwhile : public QObject {
 public:
  explicit Meanwhile(std::function<bool()> step) {
    connect(&timer_, &QTimer::timeout, this, [this, step] {
      if (step()) timer_.stop();
    });
    timer_.start(2);
  }

 private:
  QTimer timer_;
};

std::string caption() { return Form2->Caption(); }

// The program's windows over a.jpg, b.jpg and c.jpg; the viewer open on a.jpg, which
// decodes b.jpg ahead.
void openViewerOnA(const fixtures::DriveD& drive) {
  fixtures::writeJpeg(drive.at("a.jpg"), {.width = 300, .height = 200, .seed = 1});
  // Large enough to come in many pieces and be drawn in quarters, one after another.
  fixtures::writeJpeg(drive.at("b.jpg"), {.width = 1600, .height = 1200, .seed = 2});
  fixtures::writeJpeg(drive.at("c.jpg"), {.width = 1600, .height = 1200, .seed = 3});
  fixtures::startProgram();
  fixtures::clickItem(Form1->ListBox2, "a.jpg");
  fixtures::doubleClickItem(Form1->ListBox2, "a.jpg");
  QTRY_COMPARE(caption(), std::string("D:\\a.jpg"));
}

// The child of quitWithAStuckWorker: the viewer steps onto a picture whose decode ahead
// is stuck in a read for good, and the main window is closed as the window manager
// closes it. Reports each stage on its output.
int quitWithAStuckWorker() {
  const QString drive = qEnvironmentVariable("QUILLORA_TEST_DRIVE");
  // Left in place to the end: the read stays stuck while the program ends.
  static SlowReads* stuck = new SlowReads(SlowReads::Kind::Stall, "b.jpg");
  (void)stuck;
  fixtures::createForms();
  Form1->Show();
  OpenStartPath(QFile::encodeName(drive + "/a.jpg").toStdString());
  int stage = 0;
  QTimer steps;
  QObject::connect(&steps, &QTimer::timeout, [&] {
    if (stage == 0 && Form2->isVisible() && SlowReads::stalled() > 0) {
      std::puts("stalled");
      std::fflush(stdout);
      QCoreApplication::postEvent(Form2, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                       Qt::NoModifier, QStringLiteral(" ")));
      stage = 1;
    } else if (stage == 1) {
      // A tick later the step waits for the stuck decode.
      QCoreApplication::postEvent(Form1->windowHandle(), new QCloseEvent);
      stage = 2;
    }
  });
  steps.start(50);
  const int status = tk::Application::instance()->Run();
  std::puts("closed");
  std::fflush(stdout);
  return status;
}

}  // namespace

class TestStalls : public QObject {
  Q_OBJECT

  std::unique_ptr<fixtures::DriveD> drive_;

 private Q_SLOTS:
  void init() { drive_ = std::make_unique<fixtures::DriveD>(); }
  void cleanup() { fixtures::stopProgram(); }

  // A step onto a file whose reads stall or crawl, and what the user does meanwhile.
  void stepOntoASlowRead_data() {
    QTest::addColumn<SlowReads::Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("step");          // the key onto it
    QTest::addColumn<int>("drawsBefore");   // the draws awaited before the input
    QTest::addColumn<int>("input");         // the key pressed then; 0: none
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<int>("starts");        // the decodes of the file that began
    const int space = Qt::Key_Space, back = Qt::Key_Backspace;
    // Space steps onto b.jpg, decoded ahead; Backspace onto c.jpg, which is not.
    QTest::newRow("the decode ahead stalled: a step onto it, and the next step")
        << SlowReads::Kind::Stall << "b.jpg" << space << 0 << space << "c.jpg" << 1;
    QTest::newRow("the decode ahead crawls: a step onto it joins it and draws its rows")
        << SlowReads::Kind::Trickle << "b.jpg" << space << 0 << 0 << "b.jpg" << 1;
    QTest::newRow("a slow file drawn as its rows come, and the step back answered")
        << SlowReads::Kind::Trickle << "c.jpg" << back << 2 << back << "b.jpg" << 1;
  }
  void stepOntoASlowRead() {
    QFETCH(SlowReads::Kind, kind);
    QFETCH(QString, file);
    QFETCH(int, step);
    QFETCH(int, drawsBefore);
    QFETCH(int, input);
    QFETCH(QString, shownAfter);
    QFETCH(int, starts);
    SlowReads reads(kind, file.toStdString());
    openViewerOnA(*drive_);
    if (kind == SlowReads::Kind::Stall) QVERIFY(SlowReads::waitForStall());
    fixtures::BoxAnswerer boxes;
    PaintCount draws(Form2->Image1);
    int drawsMeanwhile = -1;
    const Meanwhile user([&] {
      if (draws.count < drawsBefore) return false;
      drawsMeanwhile = draws.count;
      if (input) QTest::keyClick(Form2, Qt::Key(input));
      return true;
    });
    QTest::keyClick(Form2, Qt::Key(step));
    const std::string shown = "D:\\" + shownAfter.toStdString();
    QTRY_COMPARE(caption(), shown);
    QCOMPARE(Form2->Image1->PicturePath(), shown);
    QCOMPARE(Form2->Image1->PictureSize(), QSize(shownAfter == "a.jpg" ? 300 : 1600,
                                                 shownAfter == "a.jpg" ? 200 : 1200));
    QCOMPARE(boxes.texts, QStringList());
    QVERIFY(drawsMeanwhile >= drawsBefore);
    if (!input) QVERIFY2(draws.count >= 3, qPrintable(QString::number(draws.count)));
    QCOMPARE(SlowReads::starts(), starts);
  }

  // The decode ahead stuck, the step onto it abandoned: a later step onto the same file
  // reads it itself, and shows the error of that read.
  void aStepBackOntoTheStalledFileReadsItItself() {
    SlowReads reads(SlowReads::Kind::Stall, "b.jpg");
    openViewerOnA(*drive_);
    QVERIFY(SlowReads::waitForStall());
    const Meanwhile user([] {
      QTest::keyClick(Form2, Qt::Key_Space);
      return true;
    });
    QTest::keyClick(Form2, Qt::Key_Space);
    QTRY_COMPARE(caption(), std::string("D:\\c.jpg"));
    reads.become(SlowReads::Kind::Fail);
    fixtures::BoxAnswerer boxes;
    QTest::keyClick(Form2, Qt::Key_Backspace);
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.front().contains("D:\\b.jpg"), qPrintable(boxes.texts.front()));
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
    QCOMPARE(SlowReads::stalled(), 1);  // the decode ahead, still stuck
  }

  // A slide show over one picture whose reads stall: each tick waits, and a key that does
  // nothing abandons it. An abandoned tick failed at nothing, so the show goes on (a tick
  // that fails twice on the same entry would stop it).
  void abandonedTicksStopNoShow() {
    fixtures::writeJpeg(drive_->at("a.jpg"), {.width = 1600, .height = 1200, .seed = 1});
    fixtures::startProgram();
    fixtures::clickItem(Form1->ListBox2, "a.jpg");
    fixtures::doubleClickItem(Form1->ListBox2, "a.jpg");
    QTRY_COMPARE(caption(), std::string("D:\\a.jpg"));
    SlowReads reads(SlowReads::Kind::Stall, "a.jpg");
    fixtures::BoxAnswerer boxes;
    Form2->Timer1->SetInterval(100);
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
    QVERIFY(SlideShowOn);
    int calls = 0;
    const Meanwhile user([&] {
      if (++calls % 25 == 0) QTest::keyClick(Form2, Qt::Key_X);  // every 50 ms or so
      return false;
    });
    QTRY_VERIFY(SlowReads::stalled() >= 3);  // ticks that read the file themselves
    QTest::qWait(300);
    QVERIFY(SlideShowOn);
    QCOMPARE(boxes.texts, QStringList());
    QTest::mouseClick(Form2->SpeedButton3, Qt::LeftButton);
  }

  // The start argument's picture, decoded ahead while the program starts, shows as it
  // comes: the viewer draws its passes before the load ends, never an empty picture.
  // (Here the viewer is activated before it is maximised, so its load is for another
  // size than the decode ahead; the row of a crawling decode ahead above shows the join.)
  void theStartPictureShowsAsItComes() {
    fixtures::writeJpeg(drive_->at("p.jpg"), {.width = 2400, .height = 1800, .progressive = true});
    SlowReads reads(SlowReads::Kind::Trickle, "p.jpg");
    fixtures::createForms();
    bool drawnWhileLoading = false;
    const Meanwhile look([&] {
      if (!Form2->isVisible() || !Form2->Image1->PicturePath().empty()) return false;
      const QImage shown = Form2->Image1->grab().toImage();
      QSet<QRgb> colours;
      for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, shown.height() / 2));
      drawnWhileLoading = colours.size() > 16;  // a picture, not the bare control
      return drawnWhileLoading;
    });
    Form1->Show();
    OpenStartPath(QFile::encodeName(drive_->at("p.jpg")).toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(Form2->Image1->PicturePath(), std::string("D:\\p.jpg"), 60000);
    QVERIFY(drawnWhileLoading);
  }

  // The program ends when its main window closes, with a decode stuck in a read for good
  // and the step onto it waiting: a child process, which must exit, and exit cleanly.
  void quitWithAWorkerStuckInARead() {
    fixtures::writeJpeg(drive_->at("a.jpg"), {.width = 300, .height = 200, .seed = 1});
    fixtures::writeJpeg(drive_->at("b.jpg"), {.width = 300, .height = 200, .seed = 2});
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLORA_TEST_QUIT_CHILD", "1");
    environment.insert("QUILLORA_TEST_DRIVE", drive_->path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    // Generous: only a process that never ends fails here.
    const bool ended = child.waitForFinished(120000);
    if (!ended) child.kill();
    QVERIFY(ended);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("stalled\nclosed\n"));
  }
};

int main(int argc, char** argv) {
  tk::Application app(argc, argv);
  if (qEnvironmentVariableIsSet("QUILLORA_TEST_QUIT_CHILD")) {
    qputenv("QUILLORA_DRIVES", "D=" + qgetenv("QUILLORA_TEST_DRIVE"));
    return quitWithAStuckWorker();
  }
  TestStalls test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_stalls.moc"
