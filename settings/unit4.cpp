/*
 * Fills the form's two pictures from built-in resources and its labels from the version constants.
 */
#include "unit4.h"

#include "version.h"

TForm4* Form4 = nullptr;

TForm4::TForm4() {
  setupUi(this);
  Loaded();
  Image1->LoadFromResource(QStringLiteral(":/about1.jpg"));
  Image2->LoadFromResource(QStringLiteral(":/about2.jpg"));
  Label5->SetCaption(QUILLORA_PRODUCT);
  Label3->SetCaption("Версия " QUILLORA_VERSION);
}
