// The delay, transparency and About windows, opened through the main menu and
// driven with real mouse clicks and key presses.
#include "fixtures.h"
#include "program.h"

#include <QClipboard>
#include <QDir>
#include <QKeySequence>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>

namespace {

// Clicks a menu of the main window's menu bar, then one of its items.
bool chooseMenu(QMenu* menu, QAction* item) {
  QMenuBar* bar = Form1->MainMenu1;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return false;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  return !menu->isVisible();
}

// What the window system sends when the user clicks a window's close box.
void closeBox(QWidget* window) { window->windowHandle()->close(); }

// Key names as QKeySequence reads them: "5", "Backspace", "Ctrl+A".
void pressKeys(QWidget* widget, const QStringList& keys) {
  for (const QString& name : keys) {
    const QKeyCombination key = QKeySequence(name)[0];
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
  }
}

// Moves the slider with the keyboard: to its start, then one step at a time.
void slideTo(tk::TrackBar* slider, int position) {
  pressKeys(slider, {QStringLiteral("Home")});
  for (int p = slider->minimum(); p < position; ++p) pressKeys(slider, {QStringLiteral("Right")});
}

QString fieldText() { return QString::fromStdString(Form5->MaskEdit1->Text()); }

// Runs the field's change handler and cuts off nested runs past a depth no ending
// cascade reaches, so that a cascade that would not end fails the test instead of
// overflowing the stack. How many runs an ending one takes is left open.
class CascadeWatch {
 public:
  CascadeWatch() {
    Form5->MaskEdit1->OnChange = [this] {
      if (depth_ == 10) {
        endless_ = true;
        return;
      }
      ++depth_;
      Form5->MaskEdit1Change();
      --depth_;
    };
  }
  bool Ended() const { return !endless_; }

 private:
  int depth_ = 0;
  bool endless_ = false;
};

}  // namespace

class TestSettings : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

  void openDelayWindow() {
    QVERIFY(chooseMenu(Form1->N3, Form1->N7));
    QVERIFY(Form5->isVisible());
  }

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    // An empty drive root cannot be listed; the windows here need a listing.
    QVERIFY(QDir(drive_->path()).mkdir(QStringLiteral("Photos")));
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
  }

  void cleanup() { fixtures::stopProgram(); }

  void delayFollowsFieldAndSlider_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("typed");  // into the field, after selecting all of it
    QTest::addColumn<int>("slider");         // 0: the slider is left alone
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("interval");

    const QString none;
    QTest::newRow("25 is cut to 20") << none << QStringList{"2", "5"} << 0 << "20" << 20 << 20000;
    QTest::newRow("0 gives 1") << none << QStringList{"0"} << 0 << "1 " << 1 << 1000;
    // The first 0 turns into 1 with the caret back at the start; the second 0
    // overwrites that 1 and turns into 1 again.
    QTest::newRow("00 gives 1") << none << QStringList{"0", "0"} << 0 << "1 " << 1 << 1000;
    // The 0 turns into 1 with the caret at the start, and the 5 overwrites it.
    QTest::newRow("05 key by key: slider to 5, then the field shows 5")
        << none << QStringList{"0", "5"} << 0 << "5 " << 5 << 5000;
    QTest::newRow("cleared field gives 1")
        << none << QStringList{"Backspace"} << 0 << "1 " << 1 << 1000;
    QTest::newRow("slider to 7") << none << QStringList{} << 7 << "7 " << 7 << 7000;
    QTest::newRow("slider to 20") << none << QStringList{} << 20 << "20" << 20 << 20000;
    QTest::newRow("05 pasted: slider to 5, then the field shows 5")
        << "05" << QStringList{"Ctrl+V"} << 0 << "5 " << 5 << 5000;
    QTest::newRow("2") << none << QStringList{"2"} << 0 << "2 " << 2 << 2000;
    QTest::newRow("20") << none << QStringList{"2", "0"} << 0 << "20" << 20 << 20000;
    QTest::newRow("21") << none << QStringList{"2", "1"} << 0 << "20" << 20 << 20000;
    QTest::newRow("99") << none << QStringList{"9", "9"} << 0 << "20" << 20 << 20000;
    QTest::newRow("12, backspace the 2")
        << none << QStringList{"1", "2", "Backspace"} << 0 << "1 " << 1 << 1000;
    // " 5" reads as 5; the slider then writes the field as "5".
    QTest::newRow("15, backspace the 1")
        << none << QStringList{"1", "5", "Home", "Right", "Backspace"} << 0 << "5 " << 5 << 5000;
    QTest::newRow("letters and other scripts' digits are turned away")
        << "٣" << QStringList{"Home", "Right", "A", "Ctrl+V"} << 0 << "1 " << 1 << 1000;
    QTest::newRow("pasted 123 keeps two digits")
        << "123" << QStringList{"Ctrl+V"} << 0 << "12" << 12 << 12000;
  }

  void delayFollowsFieldAndSlider() {
    QFETCH(QString, clipboard);
    QFETCH(QStringList, typed);
    QFETCH(int, slider);
    QFETCH(QString, field);
    QFETCH(int, position);
    QFETCH(int, interval);

    fixtures::startProgram();
    openDelayWindow();
    const CascadeWatch cascade;
    QCOMPARE(fieldText(), QStringLiteral("1 "));
    QCOMPARE(Form5->TrackBar1->Position(), 1);
    QCOMPARE(Form2->Timer1->Interval(), 1000);

    if (!clipboard.isEmpty()) QGuiApplication::clipboard()->setText(clipboard);
    if (!typed.isEmpty()) {
      QTest::mouseClick(Form5->MaskEdit1, Qt::LeftButton);
      pressKeys(Form5->MaskEdit1, QStringList{"Ctrl+A"} + typed);
    }
    if (slider) slideTo(Form5->TrackBar1, slider);

    QCOMPARE(fieldText(), field);
    QCOMPARE(Form5->TrackBar1->Position(), position);
    QCOMPARE(Form2->Timer1->Interval(), interval);
    QVERIFY(cascade.Ended());
  }

  // Typed key by key with the focus in the field, each step going on from what
  // the step before left, the caret included. Clearing is End and two backspaces.
  void delayTypedKeyByKey() {
    struct Step {
      QString keys;
      QString field;
      int position;
      int interval;
    };
    const QString clear = QStringLiteral("End Backspace Backspace ");
    const QList<Step> steps = {
        {clear + "2 5", "20", 20, 20000},       {clear + "0 0", "1 ", 1, 1000},
        {clear + "0 5", "5 ", 5, 5000},         {clear + "7", "7 ", 7, 7000},
        {"Backspace Backspace", "1 ", 1, 1000},
    };
    fixtures::startProgram();
    openDelayWindow();
    const CascadeWatch cascade;
    QTest::mouseClick(Form5->MaskEdit1, Qt::LeftButton);
    QTRY_VERIFY(Form5->MaskEdit1->hasFocus());
    QCOMPARE(fieldText(), QStringLiteral("1 "));
    for (const Step& step : steps) {
      pressKeys(Form5->MaskEdit1, step.keys.split(QLatin1Char(' ')));
      const QString state = QStringLiteral("\"%1\" %2 %3")
                                .arg(fieldText())
                                .arg(Form5->TrackBar1->Position())
                                .arg(Form2->Timer1->Interval());
      const QString wanted =
          QStringLiteral("\"%1\" %2 %3").arg(step.field).arg(step.position).arg(step.interval);
      QVERIFY2(state == wanted, qPrintable(step.keys + ": " + state + ", not " + wanted));
      QVERIFY2(cascade.Ended(), qPrintable(step.keys));
    }
  }

  // The field takes its first text from the viewer timer's interval when the
  // window is created.
  void delayStartsFromTimer_data() {
    QTest::addColumn<int>("timer");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("interval");
    QTest::newRow("1000") << 1000 << "1 " << 1000;
    QTest::newRow("1499 rounds down") << 1499 << "1 " << 1000;
    QTest::newRow("1500: half to even 2") << 1500 << "2 " << 2000;
    QTest::newRow("2500: half to even 2") << 2500 << "2 " << 2000;
    QTest::newRow("3500: half to even 4") << 3500 << "4 " << 4000;
    QTest::newRow("25000 is cut to 20") << 25000 << "20" << 20000;
    QTest::newRow("400 rounds to 0, which gives 1") << 400 << "1 " << 1000;
  }

  void delayStartsFromTimer() {
    QFETCH(int, timer);
    QFETCH(QString, field);
    QFETCH(int, interval);
    tk::Application* app = tk::Application::instance();
    app->CreateForm(Form1);
    app->CreateForm(Form2);
    Form2->Timer1->SetInterval(timer);
    app->CreateForm(Form3);
    app->CreateForm(Form4);
    app->CreateForm(Form5);
    QCOMPARE(fieldText(), field);
    QCOMPARE(Form5->TrackBar1->Position(), field.trimmed().toInt());
    QCOMPARE(Form2->Timer1->Interval(), interval);
  }

  void transparencySetsMainWindowOpacity() {
    fixtures::startProgram();
    QVERIFY(chooseMenu(Form1->N3, Form1->N4));
    QVERIFY(Form3->isVisible());
    QCOMPARE(Form3->windowTitle(), QStringLiteral("Form3"));
    QCOMPARE(Form3->Label1->text(), QStringLiteral("Прозрачность"));
    QCOMPARE(Form3->TrackBar1->Position(), 255);
    QCOMPARE(Form1->windowOpacity(), 1.0);

    pressKeys(Form3->TrackBar1, {QStringLiteral("Home")});
    QCOMPARE(Form1->AlphaBlendValue(), 0);
    QCOMPARE(Form1->windowOpacity(), 0.0);
    QCOMPARE(Form3->windowOpacity(), 1.0);  // so the user can slide back

    pressKeys(Form3->TrackBar1, {QStringLiteral("End")});
    QCOMPARE(Form1->AlphaBlendValue(), 255);
    QCOMPARE(Form1->windowOpacity(), 1.0);

    pressKeys(Form3->TrackBar1, {QStringLiteral("Left")});
    QCOMPARE(Form1->AlphaBlendValue(), 254);
    QCOMPARE(Form1->windowOpacity(), 254 / 255.0);

    // Reopening shows the value the main window has now.
    closeBox(Form3);
    QVERIFY(!Form3->isVisible());
    QVERIFY(chooseMenu(Form1->N3, Form1->N4));
    QCOMPARE(Form3->TrackBar1->Position(), 254);
    QCOMPARE(Form1->windowOpacity(), 254 / 255.0);
  }

  void aboutShowsProductVersionAndPictures() {
    fixtures::startProgram();
    QVERIFY(chooseMenu(Form1->N5, Form1->N6));
    QVERIFY(Form4->isVisible());
    QCOMPARE(Form4->windowTitle(), QStringLiteral("О программе Quillora"));
    QCOMPARE(Form4->centralWidget()->size(), QSize(431, 152));
    QCOMPARE(Form4->Label5->text(), QStringLiteral("Quillora"));
    QCOMPARE(Form4->Label3->text(), QStringLiteral("Версия 0.1"));
    for (tk::Label* label : {Form4->Label1, Form4->Label2, Form4->Label4})
      QVERIFY2(!label->text().isEmpty(), qPrintable(label->objectName()));

    struct Picture {
      tk::Image* image;
      QRect geometry;
      QSize size;
    };
    for (const Picture& p : {Picture{Form4->Image1, {0, 0, 121, 153}, {120, 153}},
                             Picture{Form4->Image2, {312, 0, 121, 153}, {120, 154}}}) {
      QCOMPARE(p.image->geometry(), p.geometry);
      QCOMPARE(p.image->PictureSize(), p.size);
      QCOMPARE(p.image->DrawRect(), QRect(QPoint(0, 0), p.size));  // at its own size
      QVERIFY(!p.image->Decoded().allGray());                      // a colour picture
    }
  }

  void iconIs48PixelsWithAlpha() {
    const QImage icon(QStringLiteral(":/quillora.png"));
    QCOMPARE(icon.size(), QSize(48, 48));
    QVERIFY(icon.hasAlphaChannel());
  }

  // Closing a window other than the main one by its close box hides it; opening
  // it again shows it as it was.
  void closeHidesAndReopenKeepsState() {
    fixtures::writeJpeg(drive_->filePath(QStringLiteral("a.jpg")), {});
    fixtures::writeJpeg(drive_->filePath(QStringLiteral("b.jpg")), {});
    fixtures::startProgram();

    QTest::mouseClick(Form1->ListBox2->viewport(), Qt::LeftButton, {},
                      Form1->ListBox2->visualRect(Form1->ListBox2->model()->index(1, 0)).center());
    QCOMPARE(Form1->ListBox2->ItemIndex(), 1);
    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    QTRY_COMPARE(Form2->windowTitle(), QStringLiteral("D:\\b.jpg"));  // on activation

    openDelayWindow();
    QTest::mouseClick(Form5->MaskEdit1, Qt::LeftButton);
    pressKeys(Form5->MaskEdit1,
              {QStringLiteral("Ctrl+A"), QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY(chooseMenu(Form1->N3, Form1->N4));
    pressKeys(Form3->TrackBar1, {QStringLiteral("PgDown")});
    const int opacity = Form3->TrackBar1->Position();
    QVERIFY(opacity < 255);
    QVERIFY(chooseMenu(Form1->N5, Form1->N6));
    const QString credits = Form4->Label1->text();

    const QList<tk::Form*> others = {Form2, Form3, Form4, Form5};
    QList<QRect> places;
    for (tk::Form* form : others) places << form->geometry();
    for (tk::Form* form : others) {
      closeBox(form);
      QVERIFY2(!form->isVisible(), form->metaObject()->className());
    }
    QVERIFY(Form1->isVisible());
    QVERIFY(!tk::Application::instance()->Terminated());

    QTest::mouseClick(Form1->Image1, Qt::LeftButton);
    QVERIFY(chooseMenu(Form1->N3, Form1->N7));
    QVERIFY(chooseMenu(Form1->N3, Form1->N4));
    QVERIFY(chooseMenu(Form1->N5, Form1->N6));
    for (int i = 0; i < others.size(); ++i) {
      QVERIFY2(others[i]->isVisible(), others[i]->metaObject()->className());
      QCOMPARE(others[i]->geometry(), places[i]);
    }
    QCOMPARE(Form2->windowTitle(), QStringLiteral("D:\\b.jpg"));
    QVERIFY(Form2->isMaximized());
    QCOMPARE(fieldText(), QStringLiteral("12"));
    QCOMPARE(Form5->TrackBar1->Position(), 12);
    QCOMPARE(Form2->Timer1->Interval(), 12000);
    QCOMPARE(Form3->TrackBar1->Position(), opacity);
    QCOMPARE(Form1->AlphaBlendValue(), opacity);
    QCOMPARE(Form4->Label1->text(), credits);
    QCOMPARE(Form4->Image1->PictureSize(), QSize(120, 153));
  }
};

QUILLORA_TEST_MAIN(TestSettings)
#include "test_settings.moc"
