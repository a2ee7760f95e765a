// The soak: the real windows, offscreen, step the viewer and list folders many
// thousand times over a folder that mixes good, damaged and hostile files, and the
// resident memory is compared after a warm-up and at the end.
//
//   quillora_soak [STEPS]      (10,000 viewer steps and as many listings by default)
// Exit status 1 when the memory grew by 2 MB or more.
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "boxes.h"
#include "fixtures.h"
#include "jpegtools.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"
#include "unit5.h"

namespace {

// Resident memory in KiB, after free memory went back to the system, so that what
// is counted is what the program holds.
long residentKiB() {
  malloc_trim(0);
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

void makeFolder(const QString& root) {
  using fixtures::makeJpeg;
  const QDir dir(root);
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    fixtures::writeFile(dir.filePath(QString::fromUtf8(name)), bytes);
  };
  const QByteArray photo = makeJpeg({.width = 1600, .height = 1200, .seed = 7});
  const QByteArray progressive = makeJpeg({.width = 800, .height = 600, .progressive = true});
  write("01 photo.jpg", photo);
  write("02 progressive.jpg", progressive);
  write("03 turned.jpg", makeJpeg({.width = 600, .height = 400, .orientation = 6}));
  write("04 grey.jpg", makeJpeg({.width = 300, .height = 300, .grayscale = true}));
  write("05 tiny.jpg", makeJpeg({.width = 1, .height = 1}));
  const unsigned char cmyk[4] = {0, 128, 255, 30};
  write("06 cmyk.jpg", jpegtools::flatCmykJpeg(cmyk, true, true));
  write("07 cut.jpg", photo.left(photo.size() / 3));
  write("08 cut progressive.jpg", progressive.left(progressive.size() / 2));
  write("09 scans.jpg",
        jpegtools::withScans(makeJpeg({.width = 16, .height = 16, .progressive = true}), 500));
  write("10 huge header.jpg", jpegtools::withFrameSize(makeJpeg({}), 8000, 8000));
  write("11 empty.jpg", {});
  write("12 text.jpg", "not a picture\n");
  write("13 header only.jpg", makeJpeg({}).left(300));
  const QByteArray host = QFile::encodeName(root);
  if (::mkfifo(host + "/14 fifo.jpg", 0644) != 0) std::perror("mkfifo");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray socketPath = host + "/15 socket.jpg";
  if (std::size_t(socketPath.size()) < sizeof address.sun_path) {
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()) + 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::perror("bind");
  }
  ::close(fd);
  QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("16 zero.jpg")));
  QFile::link(dir.filePath(QStringLiteral("gone.jpg")),
              dir.filePath(QStringLiteral("17 dangling.jpg")));
  dir.mkdir(QStringLiteral("18 folder.jpg"));
  dir.mkpath(QStringLiteral("sub/deeper"));
  write("sub/a.jpg", makeJpeg({.width = 200, .height = 150}));
  write("sub/b.jpg", photo.left(photo.size() / 2));
  write("sub/\xd0\x9a\xd0\xbe\xd1\x82.jpg", makeJpeg({}));
}

QPoint rowPoint(tk::ListBox* box, const QString& name) {
  QCoreApplication::processEvents();  // the view learns of new items from the loop
  for (int i = 0; i < box->Count(); ++i)
    if (QString::fromStdString(box->Item(i)) == name)
      return {5, box->visualRect(box->model()->index(i, 0)).center().y()};
  std::fprintf(stderr, "no entry %s\n", qPrintable(name));
  std::exit(2);
}

void doubleClick(tk::ListBox* box, const QString& name) {
  QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, rowPoint(box, name));
}

// Answers the error boxes and counts them; their texts are not kept, so that the
// soak's own memory stays flat.
struct Boxes {
  fixtures::BoxAnswerer answerer;
  long count = 0;
  void collect() {
    count += answerer.texts.size();
    answerer.texts.clear();
    answerer.titles.clear();
  }
};

void viewerSteps(int count, Boxes& boxes) {
  for (int i = 0; i < count; ++i) {
    QTest::keyClick(Form2, Qt::Key_Space);
    boxes.collect();
  }
}

// Down into the sub-folder and up again: one listing each.
void listings(int count, Boxes& boxes) {
  for (int i = 0; i < count; ++i) {
    doubleClick(Form1->ListBox1, i % 2 == 0 ? QStringLiteral("sub") : QStringLiteral(".."));
    boxes.collect();
  }
}

// The offscreen platform says for every message box that it cannot raise it; the
// soak shows thousands.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(dropPlatformNotes);
  tk::Application app(argc, argv);
  const int steps = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int warmUp = std::max(2, steps / 20) & ~1;  // even, so the listings end at the top
  QTemporaryDir drive;
  if (!drive.isValid()) return 2;
  makeFolder(drive.path());
  qputenv("QUILLORA_DRIVES", ("D=" + drive.path()).toUtf8());

  app.CreateForm(Form1);
  app.CreateForm(Form2);
  app.CreateForm(Form3);
  app.CreateForm(Form4);
  app.CreateForm(Form5);
  Form1->Show();
  Boxes boxes;
  // The viewer opens on the first file and shows the folder's files in turn.
  doubleClick(Form1->ListBox2, QStringLiteral("01 photo.jpg"));
  if (!QTest::qWaitFor([] { return QApplication::activeWindow() == Form2; })) return 2;
  const int files = Form1->ListBox2->Count();

  viewerSteps(warmUp, boxes);
  listings(warmUp, boxes);
  const long before = residentKiB();
  const long boxesBefore = boxes.count;
  std::printf("files in the folder: %d; warm-up: %d viewer steps and %d listings\n", files, warmUp,
              warmUp);
  std::printf("resident after warm-up: %ld KiB\n", before);
  std::fflush(stdout);

  viewerSteps(steps, boxes);
  const long afterSteps = residentKiB();
  std::printf("resident after %d viewer steps: %ld KiB\n", steps, afterSteps);
  std::fflush(stdout);
  listings(steps, boxes);
  const long after = residentKiB();
  const long shown = boxes.count - boxesBefore;
  std::printf("resident after %d listings: %ld KiB\n", steps, after);
  std::printf("growth: %ld KiB (target: under 2048)\n", after - before);
  std::printf("error boxes shown after the warm-up: %ld\n", shown);
  app.DestroyForms();
  return after - before < 2048 ? 0 : 1;
}
