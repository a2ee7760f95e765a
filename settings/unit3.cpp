#include "unit3.h"

#include "unit1.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() {
  setupUi(this);
  Loaded();
  TrackBar1->OnChange = [this] { TrackBar1Change(); };
}

void TForm3::TrackBar1Change() { Form1->SetAlphaBlendValue(TrackBar1->Position()); }
