#include "unit3.h"

#include <cmath>

#include "unit1.h"

TForm3* Form3 = nullptr;

TForm3::TForm3() {
  setupUi(this);
  Loaded();
  TrackBar1->OnChange = [this] { TrackBar1Change(); };
  DescribeOpacity();
}

void TForm3::TrackBar1Change() {
  Form1->SetAlphaBlendValue(TrackBar1->Position());
  DescribeOpacity();
}

// A screen reader reads the position as 0 to 255; the description says it in percent.
void TForm3::DescribeOpacity() {
  const long percent = std::lround(TrackBar1->Position() * 100.0 / 255);
  TrackBar1->SetDescription("Непрозрачность " + std::to_string(percent) + " %");
}
