// The transparency window: a slider that sets the main window's opacity at once.
#pragma once

#include "form.h"
#include "ui_form3.h"

class TForm3 : public tk::Form, public Ui::TForm3 {
  Q_OBJECT
 public:
  TForm3();

  void TrackBar1Change();

 private:
  void DescribeOpacity();
};

extern TForm3* Form3;
