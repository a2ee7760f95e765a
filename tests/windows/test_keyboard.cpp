// The keys people expect of a picture browser on this desktop, pressed into the
// real windows: arrows, pages and the wheel step in the viewer, F11 fills the
// screen, Esc closes the small windows, and the list with the focus shows it.
#include "fixtures.h"
#include "program.h"

#include <QAccessible>
#include <QDir>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

using fixtures::clickItem;

namespace {

std::string caption() { return Form2->Caption(); }

// Keys go to the window as the window system delivers them, to whatever has the focus there.
void press(QWidget* window, Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }

// A turn of the wheel over the viewer's picture, delivered as QTest delivers its mouse
// events: 120 is one notch, positive away from the user.
void turnWheel(int delta) {
  const QPointF at = QRectF(Form2->Image1->rect()).center();
  QWheelEvent wheel(at, Form2->Image1->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  qApp->notify(Form2->Image1, &wheel);
}

// Where two pictures of one widget differ plainly to the eye, not by a faint tint.
QRect differing(const QImage& a, const QImage& b) {
  QRect out;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      const int contrast = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                     std::abs(p.blue() - q.blue())});
      if (contrast >= 96) out |= QRect(x, y, 1, 1);
    }
  }
  return out;
}

}  // namespace

class TestKeyboard : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

  QString at(const QString& rel) const { return drive_->filePath(rel); }

  void openViewer(const char* name) {
    clickItem(Form1->ListBox2, QString::fromLatin1(name));
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QCOMPARE(caption(), std::string("D:\\") + name);
  }

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
    QVERIFY(QDir(drive_->path()).mkdir(QStringLiteral("empty")));
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {.seed = 1});
    fixtures::writeJpeg(at(QStringLiteral("b.jpg")), {.seed = 2});
    fixtures::writeJpeg(at(QStringLiteral("c.jpg")), {.seed = 3});
    fixtures::startProgram();
  }
  void cleanup() { fixtures::stopProgram(); }

  // From either end, so every key also shows the wrap-around the buttons make.
  void keysStepLikeTheButtons_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("Right") << int(Qt::Key_Right) << "c.jpg" << "a.jpg";
    QTest::newRow("Down") << int(Qt::Key_Down) << "c.jpg" << "a.jpg";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "c.jpg" << "a.jpg";
    QTest::newRow("Left") << int(Qt::Key_Left) << "a.jpg" << "c.jpg";
    QTest::newRow("Up") << int(Qt::Key_Up) << "a.jpg" << "c.jpg";
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << "a.jpg" << "c.jpg";
    QTest::newRow("Right, not at an end") << int(Qt::Key_Right) << "a.jpg" << "b.jpg";
    QTest::newRow("Left, not at an end") << int(Qt::Key_Left) << "c.jpg" << "b.jpg";
  }
  void keysStepLikeTheButtons() {
    QFETCH(int, key);
    QFETCH(QString, from);
    QFETCH(QString, to);
    openViewer(qPrintable(from));
    press(Form2, Qt::Key(key));
    QCOMPARE(QString::fromStdString(caption()), "D:\\" + to);
    QCOMPARE(Form2->Image1->PicturePath(), caption());
    QCOMPARE(Form1->ListBox2->ItemIndex(), int(fixtures::items(Form1->ListBox2).indexOf(from)));
  }

  // Keys that type a character keep their old meaning: only space and backspace step.
  void enterAndEscapeDoNothing_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Insert") << int(Qt::Key_Insert);
  }
  void enterAndEscapeDoNothing() {
    QFETCH(int, key);
    openViewer("b.jpg");
    press(Form2, Qt::Key(key));
    QCOMPARE(caption(), std::string("D:\\b.jpg"));
    QCOMPARE(ViewerIndex, 1);
    QVERIFY(Form2->isVisible());
    QVERIFY(!Form2->FullScreen());
  }

  // The keys that type no character and were free: Home, End and F5 in the viewer, Esc
  // out of full screen, F10 to the main window's menu bar. The picture's description
  // says its place in the list, its name its path.
  void freeKeys_data() {
    QTest::addColumn<QString>("open");      // the viewer opens on it; empty: the main window
    QTest::addColumn<bool>("fullScreen");   // the viewer, before the keys
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("shown");     // in the viewer after the keys
    QTest::addColumn<QString>("place");     // the picture's description
    QTest::addColumn<bool>("show");         // the slide show on
    QTest::addColumn<bool>("fullScreenAfter");
    QTest::addColumn<QString>("focus");     // in the main window: the control with the focus
    using Keys = QList<int>;
    QTest::newRow("opened: its place")
        << "b.jpg" << false << Keys{} << "b.jpg" << "2 из 3" << false << false << "";
    QTest::newRow("a step: the new place")
        << "b.jpg" << false << Keys{Qt::Key_Right} << "c.jpg" << "3 из 3" << false << false << "";
    QTest::newRow("Home: the first")
        << "c.jpg" << false << Keys{Qt::Key_Home} << "a.jpg" << "1 из 3" << false << false << "";
    QTest::newRow("Home at the first: stays")
        << "a.jpg" << false << Keys{Qt::Key_Home} << "a.jpg" << "1 из 3" << false << false << "";
    QTest::newRow("End: the last")
        << "a.jpg" << false << Keys{Qt::Key_End} << "c.jpg" << "3 из 3" << false << false << "";
    QTest::newRow("End, then a step: wraps to the first")
        << "b.jpg" << false << Keys{Qt::Key_End, Qt::Key_Right}
        << "a.jpg" << "1 из 3" << false << false << "";
    QTest::newRow("Home, then a step back: the last")
        << "b.jpg" << false << Keys{Qt::Key_Home, Qt::Key_Left}
        << "c.jpg" << "3 из 3" << false << false << "";
    QTest::newRow("Home in full screen: stays full screen")
        << "c.jpg" << true << Keys{Qt::Key_Home} << "a.jpg" << "1 из 3" << false << true << "";
    QTest::newRow("F5: the show on")
        << "b.jpg" << false << Keys{Qt::Key_F5} << "b.jpg" << "2 из 3" << true << false << "";
    QTest::newRow("F5 twice: the show off again")
        << "b.jpg" << false << Keys{Qt::Key_F5, Qt::Key_F5}
        << "b.jpg" << "2 из 3" << false << false << "";
    QTest::newRow("Esc in full screen: out of it")
        << "b.jpg" << true << Keys{Qt::Key_Escape} << "b.jpg" << "2 из 3" << false << false << "";
    QTest::newRow("Esc outside full screen: nothing")
        << "b.jpg" << false << Keys{Qt::Key_Escape} << "b.jpg" << "2 из 3" << false << false << "";
    // As on Windows: F10 opens the first menu, Esc closes it and leaves the menu bar
    // with the keyboard, a second Esc hands it back.
    QTest::newRow("F10 in the file list: the first menu")
        << "" << false << Keys{Qt::Key_F10} << "" << "" << false << false << "menu N1";
    QTest::newRow("F10, then Esc: the menu bar")
        << "" << false << Keys{Qt::Key_F10, Qt::Key_Escape}
        << "" << "" << false << false << "MainMenu1";
    QTest::newRow("F10, then Esc twice: back to the list")
        << "" << false << Keys{Qt::Key_F10, Qt::Key_Escape, Qt::Key_Escape} << "" << "" << false
        << false << "ListBox2";
  }
  void freeKeys() {
    QFETCH(QString, open);
    QFETCH(bool, fullScreen);
    QFETCH(QList<int>, keys);
    QFETCH(QString, shown);
    QFETCH(QString, place);
    QFETCH(bool, show);
    QFETCH(bool, fullScreenAfter);
    QFETCH(QString, focus);
    if (open.isEmpty()) {
      QVERIFY(QTest::qWaitForWindowActive(Form1));
      clickItem(Form1->ListBox2, "b.jpg");
      Form1->ListBox2->setFocus();
      QTRY_VERIFY(Form1->ListBox2->hasFocus());
      for (int key : keys) {
        QWidget* popup = QApplication::activePopupWidget();
        press(popup ? popup : Form1, Qt::Key(key));
      }
      QWidget* popup = QApplication::activePopupWidget();
      QCOMPARE(popup ? "menu " + popup->objectName() : QApplication::focusWidget()->objectName(),
               focus);
      auto* bar = Form1->findChild<QMenuBar*>("MainMenu1");
      QCOMPARE(bar->activeAction(), focus == "ListBox2" ? nullptr : bar->actions().first());
      return;
    }
    openViewer(qPrintable(open));
    if (fullScreen) {
      press(Form2, Qt::Key_F11);
      QTRY_VERIFY(Form2->FullScreen());
    }
    for (int key : keys) press(Form2, Qt::Key(key));
    QCOMPARE(QString::fromStdString(caption()), "D:\\" + shown);
    QCOMPARE(Form2->Image1->PicturePath(), caption());
    QCOMPARE(ViewerIndex, int(fixtures::items(Form1->ListBox2).indexOf(shown)));
    QCOMPARE(Form1->ListBox2->ItemIndex(), int(fixtures::items(Form1->ListBox2).indexOf(open)));
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(Form2->Image1);
    QCOMPARE(picture->text(QAccessible::Name), "D:\\" + shown);
    QCOMPARE(picture->text(QAccessible::Description), place);
    QCOMPARE(SlideShowOn, show);
    QTRY_COMPARE(Form2->FullScreen(), fullScreenAfter);
    QVERIFY(Form2->isVisible());
  }

  void wheelSteps_data() {
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one notch down: forward") << QList<int>{-120} << "c.jpg";
    QTest::newRow("one notch up: back") << QList<int>{120} << "a.jpg";
    QTest::newRow("two notches at once") << QList<int>{-240} << "a.jpg";
    // The notches stepped are taken off what has turned, so none is stepped twice.
    QTest::newRow("two notches one by one: two steps") << QList<int>{-120, -120} << "a.jpg";
    QTest::newRow("a notch, then half of one: one step") << QList<int>{-120, -60} << "c.jpg";
    QTest::newRow("half a notch: nothing yet") << QList<int>{-60} << "b.jpg";
    QTest::newRow("two halves: one step") << QList<int>{-60, -60} << "c.jpg";
    QTest::newRow("half down, half up: nothing") << QList<int>{-60, 60} << "b.jpg";
    QTest::newRow("half down, then a notch up: back") << QList<int>{-60, 120} << "a.jpg";
    QTest::newRow("a fine wheel's eighths") << QList<int>(8, 15) << "a.jpg";
  }
  void wheelSteps() {
    QFETCH(QList<int>, turns);
    QFETCH(QString, shown);
    openViewer("b.jpg");
    for (int delta : turns) turnWheel(delta);
    QCOMPARE(QString::fromStdString(caption()), "D:\\" + shown);
  }

  void wheelWrapsAround() {
    openViewer("c.jpg");
    turnWheel(-120);
    QCOMPARE(caption(), std::string("D:\\a.jpg"));
    turnWheel(120);
    QCOMPARE(caption(), std::string("D:\\c.jpg"));
  }

  void f11TogglesFullScreen() {
    openViewer("a.jpg");
    Form2->showNormal();
    Form2->resize(500, 420);
    QTRY_COMPARE(Form2->Image1->Width(), Form2->Width() - 8);
    const QSize normal = Form2->size();

    press(Form2, Qt::Key_F11);
    QTRY_VERIFY(Form2->FullScreen());
    QTRY_COMPARE(Form2->size(), Form2->screen()->geometry().size());
    QCOMPARE(Form2->Image1->Width(), Form2->Width() - 8);
    QCOMPARE(Form2->Image1->Height(), Form2->Height() - 63);
    QCOMPARE(caption(), std::string("D:\\a.jpg"));  // the same picture, only larger

    press(Form2, Qt::Key_F11);
    QTRY_VERIFY(!Form2->FullScreen());
    QTRY_COMPARE(Form2->size(), normal);
    QCOMPARE(Form2->Image1->Width(), Form2->Width() - 8);
    QCOMPARE(Form2->Image1->Height(), Form2->Height() - 63);
  }

  void fullScreenLeftByF11ReturnsMaximised() {
    openViewer("a.jpg");
    QVERIFY(Form2->isMaximized());
    press(Form2, Qt::Key_F11);
    QTRY_VERIFY(Form2->FullScreen());
    press(Form2, Qt::Key_F11);
    QTRY_VERIFY(!Form2->FullScreen());
    QVERIFY(Form2->isMaximized());
  }

  void closedInFullScreenReopensMaximised() {
    openViewer("a.jpg");
    press(Form2, Qt::Key_F11);
    QTRY_VERIFY(Form2->FullScreen());
    Form2->windowHandle()->close();  // what the window system sends for Alt+F4
    QTRY_VERIFY(!Form2->isVisible());
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    QVERIFY(!Form2->FullScreen());
    QVERIFY(Form2->isMaximized());
  }

  // As the close box: hidden, with the state kept, whatever control has the focus.
  void escapeClosesTheSmallWindows_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("menuItem");  // that opens it
    QTest::addColumn<QString>("focus");
    QTest::newRow("transparency, on the slider") << "Form3" << "N4" << "TrackBar1";
    QTest::newRow("About") << "Form4" << "N6" << "";
    QTest::newRow("delay, in the field") << "Form5" << "N7" << "MaskEdit1";
    QTest::newRow("delay, on the slider") << "Form5" << "N7" << "TrackBar1";
  }
  void escapeClosesTheSmallWindows() {
    QFETCH(QString, window);
    QFETCH(QString, menuItem);
    QFETCH(QString, focus);
    Form1->findChild<QAction*>(menuItem)->trigger();
    QTRY_COMPARE(QApplication::activeWindow()->objectName(), window);
    auto* form = static_cast<tk::Form*>(QApplication::activeWindow());
    if (window == "Form3") Form3->TrackBar1->SetPosition(100);
    if (window == "Form5") Form5->TrackBar1->SetPosition(7);
    if (!focus.isEmpty()) {
      QWidget* control = form->findChild<QWidget*>(focus);
      control->setFocus();
      QTRY_VERIFY(control->hasFocus());
    }
    press(form, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    QCOMPARE(Form1->AlphaBlendValue(), window == "Form3" ? 100 : 255);
    QCOMPARE(Form2->Timer1->Interval(), window == "Form5" ? 7000 : 1000);
    form->Show();
    QTRY_VERIFY(form->isVisible());
    if (window == "Form5") QCOMPARE(Form5->MaskEdit1->Text(), std::string("7 "));
  }

  void escapeLeavesTheMainWindow() {
    Form1->ListBox1->setFocus();
    press(Form1, Qt::Key_Escape);
    Form1->ComboBox1->lineEdit()->setFocus();
    press(Form1, Qt::Key_Escape);
    QVERIFY(Form1->isVisible());
    QVERIFY(!tk::Application::instance()->Terminated());
  }

  // The list the keys go to shows it: a frame on the current row, or around the list when
  // no row is current (nothing is chosen until the user chooses).
  void focusedListShowsIt_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("chosen");  // empty: nothing chosen
    QTest::newRow("folders, nothing chosen") << "ListBox1" << "";
    QTest::newRow("files, one chosen") << "ListBox2" << "b.jpg";
    QTest::newRow("folders, one chosen") << "ListBox1" << "empty";
  }
  void focusedListShowsIt() {
    QFETCH(QString, list);
    QFETCH(QString, chosen);
    tk::ListBox* box = Form1->findChild<tk::ListBox*>(list);
    tk::ListBox* other = box == Form1->ListBox1 ? Form1->ListBox2 : Form1->ListBox1;
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    if (!chosen.isEmpty()) clickItem(box, chosen);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage without = box->grab().toImage();
    press(Form1, box == Form1->ListBox1 ? Qt::Key_Backtab : Qt::Key_Tab);
    QTRY_VERIFY(box->hasFocus());
    const QImage with = box->grab().toImage();
    const QRect changed = differing(without, with);
    QVERIFY(!changed.isEmpty());
    if (!chosen.isEmpty()) {
      const QModelIndex row = box->model()->index(box->ItemIndex(), 0);
      const QRect rowRect = box->visualRect(row).translated(box->viewport()->pos());
      QVERIFY2(rowRect.contains(changed), "the frame is on the chosen row");
    }
  }

  void emptyListShowsFocus() {
    fixtures::enterPath(QStringLiteral("D:\\empty\\"));
    QCOMPARE(Form1->ListBox2->Count(), 0);
    Form1->ListBox1->setFocus();
    QTRY_VERIFY(Form1->ListBox1->hasFocus());
    const QImage without = Form1->ListBox2->grab().toImage();
    press(Form1, Qt::Key_Tab);
    QTRY_VERIFY(Form1->ListBox2->hasFocus());
    QVERIFY(!differing(without, Form1->ListBox2->grab().toImage()).isEmpty());
  }
};

QUILLORA_TEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
