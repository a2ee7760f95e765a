#include "unit5.h"

#include <cmath>

#include "unit2.h"

TForm5* Form5 = nullptr;

namespace {

// The field's value read as a decimal number; a blank before the digit is skipped.
int FieldNumber() { return QString::fromStdString(Form5->MaskEdit1->Value()).trimmed().toInt(); }

}  // namespace

TForm5::TForm5() {
  setupUi(this);
  Loaded();
  OnCreate = [this] { FormCreate(); };
  TrackBar1->OnChange = [this] { TrackBar1Change(); };
  MaskEdit1->OnChange = [this] { MaskEdit1Change(); };
}

void TForm5::FormCreate() {
  // The default rounding mode takes an exact half to the even neighbour.
  const long seconds = std::lrint(Form2->Timer1->Interval() / 1000.0);
  MaskEdit1->SetText(std::to_string(seconds));
}

void TForm5::TrackBar1Change() {
  MaskEdit1->SetText(std::to_string(TrackBar1->Position()));
  Form2->Timer1->SetInterval(TrackBar1->Position() * 1000);
}

// Setting the text or the position runs the change handlers again at once; they
// stop as soon as field and slider agree.
void TForm5::MaskEdit1Change() {
  if (MaskEdit1->Value().empty()) MaskEdit1->SetText("1");
  if (FieldNumber() > 20) MaskEdit1->SetText("20");
  if (FieldNumber() <= 0) MaskEdit1->SetText("1");
  TrackBar1->SetPosition(FieldNumber());
  Form2->Timer1->SetInterval(TrackBar1->Position() * 1000);
}
