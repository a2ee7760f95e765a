// The reference of the start figure: the least a Qt 6 Widgets program does to show one
// label, in a window of the main window's title, place and client size, so that the
// benchmark reads its pixels where it reads the main window's.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Quillora"));
  label.setWindowTitle(QStringLiteral("Quillora"));
  label.move(322, 107);
  label.resize(450, 171);
  label.show();
  return app.exec();
}
