// The About window: product, version and credits between two pictures.
#pragma once

#include "form.h"
#include "ui_form4.h"

class TForm4 : public tk::Form, public Ui::TForm4 {
  Q_OBJECT
 public:
  TForm4();
};

extern TForm4* Form4;
