// The main window: the folder browser, the JPEG file list, the preview and the
// path box with its history.
#pragma once

#include <cstdint>
#include <string>

#include "form.h"
#include "ui_form1.h"

class TForm1 : public tk::Form, public Ui::TForm1 {
  Q_OBJECT
 public:
  TForm1();

  void FormCreate();
  void ListBox1KeyPress(char key);
  void ListBox1DblClick();
  void ListBox2Click();
  void ListBox2DblClick();
  void ListBox2KeyPress(char key);
  void Image1Click();
  void ComboBox1KeyPress(char key);
  // The path box's history: the last five texts entered, oldest first.
  void KeepInHistory(const std::string& text);
  void Label1Click();
  void Label1MouseEnter();
  void Label1MouseLeave();
  void ShellComboBox1Click();
  void ShellComboBox1Exit();
  void ShellComboBox1Change();
  void N2Click();
  void N4Click();
  void N6Click();
  void N7Click();
};

extern TForm1* Form1;

// The browser's state, for the whole run.
extern std::string CurrentPath;   // the folder the lists show, normally ending with "\"
extern std::string PreviousPath;  // the fallback when a listing fails
extern std::string PendingFileName;
extern bool OpenPending;
extern bool PreviewLoaded;

// Rebuilds the folder list for CurrentPath, writes the path box, then the file list.
void ListFolders();
// Rebuilds the file list and its count, and serves a pending open.
void ListFiles();
// Where an entered path leads: PreviousPath becomes CurrentPath, file (when not empty, a
// file of that folder) becomes the pending open, and folder is listed; a folder that
// cannot be listed ends in "Error" and the return to PreviousPath.
void GoToTyped(const std::string& folder, const std::string& file);

// A file size as the size label shows it: "2 Kb", "1.50 Mb".
std::string FormatSize(std::uint64_t bytes);
