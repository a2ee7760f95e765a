#include "unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() {
  setupUi(this);
  Loaded();
}
