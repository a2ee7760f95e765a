// The slide-show delay window: a slider and a two-digit field that follow each
// other and set the viewer timer's interval, 1 to 20 seconds.
#pragma once

#include "form.h"
#include "ui_form5.h"

class TForm5 : public tk::Form, public Ui::TForm5 {
  Q_OBJECT
 public:
  TForm5();

  void FormCreate();
  void TrackBar1Change();
  void MaskEdit1Change();
};

extern TForm5* Form5;
