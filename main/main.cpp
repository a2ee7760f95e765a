// The program entry: the five windows in their order, then the message loop.
#include <malloc.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "commandline.h"
#include "fonts.h"
#include "screenarea.h"
#include "startpath.h"
#include "unit1.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"
#include "unit5.h"

namespace {

// The picture the command line names decodes from the first moment, for the maximised
// viewer, where the screen can be asked its size before the application object exists.
std::shared_ptr<picture::DecodeAhead> DecodeEarly(const EarlyArguments& early) {
  if (!early.Path) return nullptr;
  const std::optional<QRect> area =
      tk::AvailableAreaBeforeApplication(early.Platform, early.Display);
  return area ? DecodeStartPictureEarly(*early.Path, area->size()) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // A picture's buffers are mapped, and given back to the system when freed: glibc would
  // raise its threshold past their size after the first is freed, keeping the later ones
  // in heaps that hold on to their pages. Smaller buffers, made and freed at every step,
  // stay in the heaps: mapping each anew costs the step its page faults.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  if (const auto status = AnswerAtOnce({argv + 1, argv + argc}, std::cout)) return *status;
  std::shared_ptr<picture::DecodeAhead> early =
      DecodeEarly(ReadEarlyArguments({argv + 1, argv + argc}));
  tk::ReadFontConfigurationAhead();  // while the application object connects to the display
  tk::Application app(argc, argv);
  // Qt took its own options out of argv.
  const StartArguments start = ReadStartArguments({argv + 1, argv + argc}, std::cerr);
  if (start.Exit) {
    tk::FinishFontConfiguration();
    return *start.Exit;
  }
  // Read while the windows are built: the first image read looks up Qt's image plugins.
  auto icon =
      std::async(std::launch::async, [] { return QImage(QStringLiteral(":/quillora.png")); });
  app.CreateForm(Form1);
  app.CreateForm(Form2);  // before Form5, whose creation reads the viewer's timer
  // As soon as the viewer exists: a picture decodes while the rest starts.
  if (start.Path) OpenStartPath(*start.Path, std::move(early));
  app.CreateForm(Form3);
  app.CreateForm(Form4);
  app.CreateForm(Form5);
  app.setWindowIcon(QIcon(QPixmap::fromImage(icon.get())));  // every window shows it
  Form1->Show();
  return app.Run();
}
