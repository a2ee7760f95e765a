#include "unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5() {
  setupUi(this);
  Loaded();
}
