#include "unit1.h"

#include "application.h"
#include "asciicase.h"
#include "dirsearch.h"
#include "unit2.h"
#include "unit3.h"
#include "unit4.h"
#include "unit5.h"

TForm1* Form1 = nullptr;

std::string CurrentPath;
std::string PreviousPath;
std::string PendingFileName;
bool OpenPending = false;
bool PreviewLoaded = false;

using platform::DirSearch;
using platform::SearchRec;

namespace {

constexpr std::uint32_t FoldersMask = platform::faDirectory;
constexpr std::uint32_t AllMask =
    63;  // read-only, hidden, system, volume label, directory, archive

// D:\Photos\2005\..\ becomes D:\Photos\; D:\..\ stays (the search lists the root for it).
void CollapseGoUp(std::string& path) {
  if (path.size() < 4 || path.compare(path.size() - 4, 4, "\\..\\") != 0) return;
  int count = 0;
  for (std::size_t i = path.size(); i-- > 0;) {
    if (path[i] == '\\' && ++count == 3) {
      path.resize(i + 1);
      return;
    }
  }
}

}  // namespace

TForm1::TForm1() {
  CurrentPath.clear();
  PreviousPath.clear();
  PendingFileName.clear();
  OpenPending = false;
  PreviewLoaded = false;

  setupUi(this);
  Loaded();
  OnCreate = [this] { FormCreate(); };
  ListBox1->OnKeyPress = [this](char key) { ListBox1KeyPress(key); };
  ListBox1->OnDblClick = [this] { ListBox1DblClick(); };
  ListBox2->OnClick = [this] { ListBox2Click(); };
  ListBox2->OnDblClick = [this] { ListBox2DblClick(); };
  ListBox2->OnKeyPress = [this](char key) { ListBox2KeyPress(key); };
  Image1->OnClick = [this] { Image1Click(); };
  ComboBox1->OnKeyPress = [this](char key) { ComboBox1KeyPress(key); };
  Label1->OnClick = [this] { Label1Click(); };
  Label1->OnMouseEnter = [this] { Label1MouseEnter(); };
  Label1->OnMouseLeave = [this] { Label1MouseLeave(); };
  ShellComboBox1->OnClick = [this] { ShellComboBox1Click(); };
  ShellComboBox1->OnExit = [this] { ShellComboBox1Exit(); };
  ShellComboBox1->OnChange = [this] { ShellComboBox1Change(); };
  BindMenuItem(N2, [this] { N2Click(); });
  BindMenuItem(N4, [this] { N4Click(); });
  BindMenuItem(N6, [this] { N6Click(); });
  BindMenuItem(N7, [this] { N7Click(); });
}

void TForm1::FormCreate() {
  Image1->LoadFromResource(QStringLiteral(":/placeholder.jpg"));
  CurrentPath = "D:\\";
  OpenPending = false;
  ListFolders();
}

void ListFolders() {
  // The file list filters what the folder search read instead of reading the folder again.
  const platform::ListingReuse reuse;
  // A failed listing falls back to PreviousPath once; if that fails too, the
  // lists stay empty rather than trying again without end.
  for (int failures = 0;;) {
    Form1->ListBox1->Clear();
    CollapseGoUp(CurrentPath);
    Form1->ComboBox1->SetText(CurrentPath);
    DirSearch search;
    SearchRec rec;
    if (search.first(CurrentPath + "*", FoldersMask, rec)) {
      do {
        if ((rec.Attr & ~platform::faDirectory) == 0 && rec.Name != ".")
          Form1->ListBox1->Add(rec.Name);
      } while (search.next(rec));
      search.close();
      break;
    }
    CurrentPath = PreviousPath;
    tk::ShowMessage(QStringLiteral("Error"));
    if (++failures == 2) {
      Form1->ComboBox1->SetText(CurrentPath);
      Form1->ListBox2->Clear();
      Form1->Label7->SetCaption("0");
      return;
    }
  }
  ListFiles();
}

void ListFiles() {
  tk::ListBox* files = Form1->ListBox2;
  files->Clear();
  // What was decoded ahead was for the folder listed before, unless the start path asked
  // for a file of this one.
  if (Form2) Form2->Image1->DropDecodeAheadOutside(CurrentPath);
  DirSearch search;
  SearchRec rec;
  if (search.first(CurrentPath + "*.jpg", AllMask, rec)) {
    do {
      if ((rec.Attr & ~AllMask) == 0) files->Add(rec.Name);
    } while (search.next(rec));
    search.close();
  }
  Form1->Label7->SetCaption(std::to_string(files->Count()));
  // A typed file path stays pending for the rest of the run: every later listing opens a
  // file of the same name.
  if (!OpenPending) return;
  const std::string wanted = platform::asciiLower(PendingFileName);
  for (int i = files->Count() - 1; i >= 0; --i) {
    if (platform::asciiLower(files->Item(i)) != wanted) continue;
    files->SetItemIndex(i);
    Form1->ComboBox1->SetText(CurrentPath);
    Form2->Show();
  }
}

void TForm1::ListBox1KeyPress(char key) {
  if (key == '\r') ListBox1DblClick();
}

void TForm1::ListBox1DblClick() {
  const int index = ListBox1->ItemIndex();
  CurrentPath += index == -1 ? std::string("..\\") : ListBox1->Item(index) + "\\";
  ComboBox1->SetText(CurrentPath);
  ListBox1->Clear();
  ListFolders();
}

std::string FormatSize(std::uint64_t bytes) {
  constexpr std::uint64_t MiB = 1048576;
  if (bytes < MiB) {
    std::uint64_t kb = bytes / 1024;
    const std::uint64_t rest = bytes % 1024;
    if (rest > 512 || (rest == 512 && kb % 2 == 1))
      ++kb;  // an exact half goes to the even neighbour
    return std::to_string(kb) + " Kb";
  }
  const std::uint64_t hundredths = bytes % MiB * 100 / MiB;
  return std::to_string(bytes / MiB) + (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths) +
         " Mb";
}

void TForm1::ListBox2Click() {
  const std::string path = CurrentPath + ListBox2->Item(ListBox2->ItemIndex());
  Image1->LoadFromFile(path);
  DirSearch search;
  SearchRec rec;
  if (!search.first(path, AllMask, rec)) return;
  // The full byte count, so files of 2 GiB and more show their true size.
  if ((rec.Attr & ~AllMask) == 0) Label6->SetCaption(FormatSize(rec.FullSize));
  Image1->SetCursor(tk::Cursor::crHandPoint);
  search.close();
  PreviewLoaded = true;
}

void TForm1::ListBox2DblClick() {
  if (PreviewLoaded) Form2->Show();
}

void TForm1::ListBox2KeyPress(char key) {
  if (key == '\r') Form2->Show();
}

void TForm1::Image1Click() {
  if (PreviewLoaded) Form2->Show();
}

void TForm1::ComboBox1KeyPress(char key) {
  if (key != '\r') return;
  const std::string typed = ComboBox1->Text();
  KeepInHistory(typed);
  DirSearch probe;
  SearchRec rec;
  if (!probe.first(typed, FoldersMask, rec)) {
    GoToTyped(typed, {});  // a folder typed with its backslash; a wrong text ends in "Error"
    return;
  }
  probe.close();
  if (rec.Attr == platform::faDirectory) {
    GoToTyped(typed.back() == '\\' ? typed : typed + '\\', {});
    return;
  }
  const std::size_t slash = typed.rfind('\\');
  if (rec.Attr == platform::faArchive && slash != std::string::npos)
    GoToTyped(typed.substr(0, slash + 1), typed.substr(slash + 1));
  // Anything else has nothing to list: the state stays with what the lists show.
}

void TForm1::KeepInHistory(const std::string& text) {
  if (ComboBox1->Count() == 5) ComboBox1->Delete(0);
  ComboBox1->Add(text);
}

void GoToTyped(const std::string& folder, const std::string& file) {
  PreviousPath = CurrentPath;
  CurrentPath = folder;
  if (!file.empty()) {
    PendingFileName = file;
    OpenPending = true;
  }
  ListFolders();
}

void TForm1::Label1MouseEnter() { Label1->SetFontColor("clBlue"); }

void TForm1::Label1MouseLeave() { Label1->SetFontColor("clWindowText"); }

void TForm1::Label1Click() { ShellComboBox1->show(); }

void TForm1::ShellComboBox1Click() { ShellComboBox1->hide(); }

void TForm1::ShellComboBox1Exit() { ShellComboBox1->hide(); }

void TForm1::ShellComboBox1Change() {
  PreviousPath = CurrentPath;
  const std::string path = ShellComboBox1->Path();
  if (ShellComboBox1->ItemIndex() != 0 && path != "Панель управления") {
    ShellComboBox1->hide();
    CurrentPath = path.empty() || path.back() != '\\' ? path + "\\" : path;
  } else {
    CurrentPath = PreviousPath;  // My Computer and the control panel list the same folder again
  }
  ListFolders();
}

void TForm1::N2Click() { Close(); }

void TForm1::N4Click() {
  Form3->TrackBar1->SetPosition(AlphaBlendValue());
  Form3->Show();
}

void TForm1::N6Click() { Form4->Show(); }

void TForm1::N7Click() { Form5->Show(); }
