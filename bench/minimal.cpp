// The reference of the start and memory figures: the least a Qt 6 Widgets program
// does to show an empty main window. With the argument "label" the window holds one
// label, so that the text machinery (fonts, shaping) starts as well.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  if (argc > 1 && std::strcmp(argv[1], "label") == 0)
    window.setCentralWidget(new QLabel(QStringLiteral("Quillora")));
  window.show();
  return app.exec();
}
