#include "unit2.h"

#include <QScreen>

#include "application.h"
#include "listbox.h"
#include "loadloop.h"
#include "stepping.h"
#include "unit1.h"

TForm2* Form2 = nullptr;

int ViewerCount = 0;
int ViewerIndex = 0;
bool SlideShowOn = false;

namespace {

viewer::RepeatedFailure TickFailure;

// The folder is the browser's current one, not the path box text, which may
// hold a path typed but not entered.
std::string PicturePath(int index) { return CurrentPath + Form1->ListBox2->Item(index); }

void SizeImage(QSize outer) {
  const QSize area = ImageSizeFor(outer);
  Form2->Image1->SetWidth(area.width());
  Form2->Image1->SetHeight(area.height());
}

void SizeImage() { SizeImage({Form2->Width(), Form2->Height()}); }

// A screen reader says where in the list the picture shown stands.
void DescribePlace() {
  Form2->Image1->setAccessibleDescription(
      QStringLiteral("%1 из %2").arg(ViewerIndex + 1).arg(ViewerCount));
}

// While this picture is looked at, the one the expected move shows is decoded, so that
// it comes at once; in a folder of one picture that is the picture itself, shown already.
void DecodeAhead(viewer::Move next) {
  const int index = viewer::Target(next, ViewerIndex, ViewerCount);
  if (index != ViewerIndex && index >= 0 && index < Form1->ListBox2->Count())
    Form2->Image1->DecodeAhead(PicturePath(index));
}

// The buttons, the keys and the wheel move through the list this way.
void Go(viewer::Move move) {
  ViewerIndex = viewer::Target(move, ViewerIndex, ViewerCount);
  LoadViewerPicture();
  DecodeAhead(viewer::Onward(move));
}

}  // namespace

TForm2::TForm2() : Timer1(new tk::Timer(this)) {
  ViewerCount = 0;
  ViewerIndex = 0;
  SlideShowOn = false;
  TickFailure.Shown();

  setupUi(this);
  Loaded();
  Timer1->setObjectName(QStringLiteral("Timer1"));
  OnActivate = [this] { FormActivate(); };
  OnResize = [this] { FormResize(); };
  OnKeyPress = [this](char key) { FormKeyPress(key); };
  OnKeyDown = [this](tk::Key key) { FormKeyDown(key); };
  OnMouseWheelDown = [this] { FormMouseWheelDown(); };
  OnMouseWheelUp = [this] { FormMouseWheelUp(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Image1->OnDblClick = [this] { Image1DblClick(); };
}

void TForm2::FormActivate() {
  const int index = Form1->ListBox2->ItemIndex();
  const std::string path = PicturePath(index);
  Image1->LoadFromFile(path);
  SetCaption(path);
  SizeImage();
  ViewerCount = Form1->ListBox2->Count();
  ViewerIndex = index;
  SlideShowOn = false;
  TickFailure.Shown();
  DescribePlace();
  DecodeAhead(viewer::Move::Forward);
}

void TForm2::FormResize() { SizeImage(); }

void LoadViewerPicture() {
  // No entry there (the list changed under the viewer): the load below fails with the
  // list's index error all the same; stopping the show first makes that box come once,
  // not on every tick.
  if (ViewerIndex < 0 || ViewerIndex >= Form1->ListBox2->Count()) SlideShowOn = false;
  const std::string path = PicturePath(ViewerIndex);
  Form2->Image1->LoadFromFile(path);
  Form2->SetCaption(path);
  TickFailure.Shown();
  DescribePlace();
}

void TForm2::SpeedButton1Click() { Go(viewer::Move::Back); }

void TForm2::SpeedButton2Click() { Go(viewer::Move::Forward); }

void TForm2::SpeedButton3Click() { SlideShowOn = !SlideShowOn; }

void TForm2::FormKeyPress(char key) {
  if (key == ' ')
    SpeedButton2->Click();
  else if (key == '\b')
    SpeedButton1->Click();
  else if (key == '\x1b' && FullScreen())  // full screen is ours, so its way out is too
    SetFullScreen(false);
}

// The keys that type no character and the wheel step as this desktop's picture viewers do.
void TForm2::FormKeyDown(tk::Key key) {
  switch (key) {
    case tk::Key::vkRight:
    case tk::Key::vkDown:
    case tk::Key::vkNext:
      SpeedButton2->Click();
      break;
    case tk::Key::vkLeft:
    case tk::Key::vkUp:
    case tk::Key::vkPrior:
      SpeedButton1->Click();
      break;
    case tk::Key::vkHome:
      Go(viewer::Move::First);
      break;
    case tk::Key::vkEnd:
      Go(viewer::Move::Last);
      break;
    case tk::Key::vkF5:
      SpeedButton3->Click();
      break;
    case tk::Key::vkF11:
      SetFullScreen(!FullScreen());  // the new size runs FormResize
      break;
  }
}

void TForm2::FormMouseWheelDown() { SpeedButton2->Click(); }

void TForm2::FormMouseWheelUp() { SpeedButton1->Click(); }

void TForm2::Timer1Timer() {
  // While an error box of the viewer's own is open, ticks wait: its boxes never pile up.
  // A box of another window does not hold the show up.
  if (!SlideShowOn || tk::Application::instance()->ShowingError(this)) return;
  // The click's handler runs here rather than through the button, so that a failure is seen.
  try {
    SpeedButton2Click();
  } catch (const tk::Abandoned&) {
    throw;  // new input came first: the tick failed at nothing
  } catch (const std::exception&) {
    if (!TickFailure.Failed(ViewerIndex)) throw;
    SlideShowOn = false;
  }
}

void TForm2::Image1DblClick() { Form1->Show(); }

QSize ImageSizeFor(QSize outer) { return {outer.width() - 8, outer.height() - 63}; }

void DecodeAheadMaximised(const std::string& path, std::shared_ptr<picture::DecodeAhead> early) {
  if (early) Form2->Image1->UseDecodeAhead(std::move(early));
  // A maximised window's frame fills the screen's available area.
  SizeImage(Form2->screen()->availableGeometry().size());
  Form2->Image1->DecodeAhead(path);
}
