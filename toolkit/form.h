// A window built from its layout. Its handlers are callback members the window
// unit binds; the toolkit runs them through the application's error handler. F10
// takes the keyboard to a form's menu bar, as on Windows.
//
// Layout properties (dynamic, see properties.h), besides color and the font ones:
//   borderStyle   "bsToolWindow" (small caption, fixed size) or "bsSizeable"
//   windowState   "wsMaximized": shown maximised
//   position      "poDesigned" (at left, top) or "poScreenCenter"
//   left, top     position on the screen when designed
//   clientWidth, clientHeight   size of the client area (fixed for tool windows)
//   alphaBlend, alphaBlendValue opacity of the whole window
//   closeOnEscape  the Esc key does what the close box does
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

class QAction;

namespace tk {

// Keys that type no character, as OnKeyDown reports them (vkPrior, vkNext: Page Up, Page Down).
enum class Key { vkPrior, vkNext, vkEnd, vkHome, vkLeft, vkUp, vkRight, vkDown, vkF5, vkF11 };

class Form : public QMainWindow {
  Q_OBJECT
 public:
  explicit Form(QWidget* parent = nullptr);
  ~Form() override;

  std::function<void()> OnCreate;
  std::function<void()> OnActivate;
  std::function<void()> OnResize;
  std::function<void(char key)> OnKeyPress;  // keys that type a character
  std::function<void(Key key)> OnKeyDown;    // the keys above, which type none
  // Once per notch the mouse wheel turns, over the form or a control that leaves it the wheel.
  std::function<void()> OnMouseWheelDown;
  std::function<void()> OnMouseWheelUp;

  // Call once the layout is built: applies its sizes and border.
  void Loaded();

  void FormCreate();  // runs OnCreate; the application calls it once after creation

  std::string Caption() const;
  void SetCaption(const std::string& caption);

  // Outer size, frame included.
  int Width() const;
  int Height() const;

  // Makes the form visible, brings it to the front and activates it.
  void Show();
  // The main form ends the program; any other form hides and keeps its state.
  void Close();

  // The whole screen, no frame; leaving it restores the state before (maximised or not).
  bool FullScreen() const { return isFullScreen(); }
  void SetFullScreen(bool on);

  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool on);
  int AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(int value);

  // The first form created is the main form.
  bool IsMainForm() const { return mainForm_; }

  // Binds a menu item of the layout to a handler.
  static void BindMenuItem(QAction* item, std::function<void()> handler);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void applyOpacity();

  bool mainForm_ = false;
  bool alphaBlend_ = false;
  int alphaBlendValue_ = 255;
  bool loaded_ = false;
  int wheelTurned_ = 0;  // of the notch under way, in eighths of a degree
};

}  // namespace tk
