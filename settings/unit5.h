#pragma once

#include "form.h"
#include "ui_form5.h"

class TForm5 : public tk::Form, public Ui::TForm5 {
  Q_OBJECT
 public:
  TForm5();
};

extern TForm5* Form5;
