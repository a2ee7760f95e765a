// The viewer: one picture of the main window's file list at a time, stepping
// with wrap-around, and the slide show.
#pragma once

#include <QSize>
#include <memory>
#include <string>

#include "form.h"
#include "timer.h"
#include "ui_form2.h"

class TForm2 : public tk::Form, public Ui::TForm2 {
  Q_OBJECT
 public:
  TForm2();

  tk::Timer* Timer1;

  void FormActivate();
  void FormResize();
  void FormKeyPress(char key);
  void FormKeyDown(tk::Key key);
  void FormMouseWheelDown();
  void FormMouseWheelUp();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void Timer1Timer();
  void Image1DblClick();
};

extern TForm2* Form2;

extern int ViewerCount;
extern int ViewerIndex;
extern bool SlideShowOn;

// Shows entry ViewerIndex of the main window's file list.
void LoadViewerPicture();

// The picture area of a viewer of this outer size.
QSize ImageSizeFor(QSize outer);

// Decodes a picture ahead for the viewer that is about to open maximised, at the size
// it will be drawn at then, so that the load of its activation finds it ready. With
// early, the decode goes through it: one of this picture for this size begun there is
// the one the activation's load takes.
void DecodeAheadMaximised(const std::string& path,
                          std::shared_ptr<picture::DecodeAhead> early = nullptr);
