// The program entry: the five windows in their order, then the message loop.
#include "application.h"

#include "startpath.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"
#include "unit5.h"

#include <QIcon>

int main(int argc, char** argv) {
  tk::Application app(argc, argv);
  app.setWindowIcon(QIcon(QStringLiteral(":/quillora.png")));  // every window shows it
  app.CreateForm(Form1);
  app.CreateForm(Form2);  // before Form5, whose creation reads the viewer's timer
  app.CreateForm(Form3);
  app.CreateForm(Form4);
  app.CreateForm(Form5);
  Form1->Show();
  if (argc > 1) OpenStartPath(argv[1]);  // Qt took its own options out of argv
  return app.Run();
}
