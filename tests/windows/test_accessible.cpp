// What a screen reader hears of the five windows: Qt's accessibility interfaces
// of the real controls, queried as the bridge queries them.
#include "fixtures.h"
#include "program.h"

#include <QAccessible>
#include <QDir>
#include <QTemporaryDir>
#include <QToolTip>

using fixtures::clickItem;

namespace {

QAccessibleInterface* accessible(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget);
}

QString nameOf(QWidget* widget) { return accessible(widget)->text(QAccessible::Name); }
QString descriptionOf(QWidget* widget) {
  return accessible(widget)->text(QAccessible::Description);
}

// "Form1/ListBox1": a control of one of the five windows, by the names the layouts give;
// "Form3" the window itself.
QWidget* control(const QString& path) {
  const QString window = path.section(QLatin1Char('/'), 0, 0);
  const QString name = path.section(QLatin1Char('/'), 1);
  for (QWidget* form : std::initializer_list<QWidget*>{Form1, Form2, Form3, Form4, Form5})
    if (form->objectName() == window)
      return name.isEmpty() ? form : form->findChild<QWidget*>(name);
  return nullptr;
}

}  // namespace

class TestAccessible : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> drive_;

  QString at(const QString& rel) const { return drive_->filePath(rel); }

 private Q_SLOTS:
  void init() {
    drive_ = std::make_unique<QTemporaryDir>();
    qputenv("QUILLORA_DRIVES", ("D=" + drive_->path()).toUtf8());
    QVERIFY(QDir(drive_->path()).mkdir(QStringLiteral("Photos")));
    fixtures::writeJpeg(at(QStringLiteral("a.jpg")), {});
    fixtures::writeJpeg(at(QStringLiteral("b.jpg")), {.seed = 2});
    fixtures::startProgram();
  }
  void cleanup() { fixtures::stopProgram(); }

  void controlsAreNamed_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("value");  // what the control shows, where it shows something
    const auto row = [](const char* control, QAccessible::Role role, const char* name,
                        const char* description = "", const char* value = nullptr) {
      QTest::newRow(control) << QString::fromLatin1(control) << int(role) << QString::fromUtf8(name)
                             << QString::fromUtf8(description) << QString::fromUtf8(value);
    };
    row("Form1/ListBox1", QAccessible::List, "Папки");
    row("Form1/ListBox2", QAccessible::List, "Файлы");
    // The strip's caption ends in spaces that widen its click area.
    row("Form1/Label1", QAccessible::Button, "Папки", "Открыть проводник");
    row("Form1/Label2", QAccessible::StaticText, "Файлы:");
    row("Form1/Label7", QAccessible::StaticText, "Число файлов", "", "2");
    row("Form1/Label6", QAccessible::StaticText, "Размер файла", "", "");  // no preview yet
    // Qt would name the box by its text.
    row("Form1/ComboBox1", QAccessible::ComboBox, "Путь", "", "D:\\");
    row("Form1/Image1", QAccessible::Graphic, "Просмотр");  // the placeholder has no file name
    row("Form2/SpeedButton1", QAccessible::Button, "Предыдущий");
    row("Form2/SpeedButton2", QAccessible::Button, "Следующий");
    row("Form2/SpeedButton3", QAccessible::Button, "Слайд шоу");
    row("Form2/Image1", QAccessible::Graphic, "");  // no picture shown yet
    row("Form3", QAccessible::Window, "Прозрачность");  // its caption is "Form3"
    row("Form3/TrackBar1", QAccessible::Slider, "Прозрачность", "Непрозрачность 0 %", "0");
    row("Form5/TrackBar1", QAccessible::Slider, "Задержка");
    row("Form5/MaskEdit1", QAccessible::EditableText, "Задержка");
  }
  void controlsAreNamed() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, value);
    QWidget* widget = ::control(control);
    QVERIFY(widget);
    QCOMPARE(int(accessible(widget)->role()), role);
    QCOMPARE(nameOf(widget), name);
    QCOMPARE(descriptionOf(widget), description);
    if (!value.isNull()) QCOMPARE(accessible(widget)->text(QAccessible::Value), value);
  }

  // A named label's caption is its value and its text.
  void labelsReadTheirCaption() {
    fixtures::enterPath(QStringLiteral("D:\\"));
    clickItem(Form1->ListBox2, QStringLiteral("a.jpg"));
    for (tk::Label* label : {Form1->Label7, Form1->Label6}) {
      const QString caption = label->text();
      QVERIFY(!caption.isEmpty());
      QCOMPARE(accessible(label)->text(QAccessible::Value), caption);
      QAccessibleTextInterface* text = accessible(label)->textInterface();
      QVERIFY(text);
      QCOMPARE(text->text(0, text->characterCount()), caption);
    }
    QVERIFY(Form1->Label6->text().endsWith(u" Kb"));
  }

  // An entry cut off at the list's edge shows its whole name where the mouse rests.
  void cutEntriesShowTheirWholeName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tooltip");
    const QString long_ = QStringLiteral("a name far too long for the narrow file list.jpg");
    QTest::newRow("cut") << long_ << long_;
    QTest::newRow("shown whole") << "a.jpg" << "";
  }
  void cutEntriesShowTheirWholeName() {
    QFETCH(QString, file);
    QFETCH(QString, tooltip);
    fixtures::writeJpeg(at(QStringLiteral("a name far too long for the narrow file list.jpg")), {});
    fixtures::enterPath(QStringLiteral("D:\\"));
    tk::ListBox* box = Form1->ListBox2;
    const QPoint where = fixtures::itemCenter(box, file);
    QHelpEvent help(QEvent::ToolTip, where, box->viewport()->mapToGlobal(where));
    QApplication::sendEvent(box->viewport(), &help);
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), tooltip);
    QToolTip::hideText();
  }

  // The slider reads 0 to 255; its description says how opaque the main window is.
  void transparencySliderSaysPercent_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("description");
    QTest::newRow("opened: opaque") << QStringList{} << 255 << "Непрозрачность 100 %";
    QTest::newRow("fully transparent") << QStringList{"Home"} << 0 << "Непрозрачность 0 %";
    QTest::newRow("a page up") << QStringList{"Home", "PgUp"} << 10 << "Непрозрачность 4 %";
    QTest::newRow("half way, rounded")
        << (QStringList{"Home"} << QStringList(13, "PgUp")) << 130 << "Непрозрачность 51 %";
  }
  void transparencySliderSaysPercent() {
    QFETCH(QStringList, keys);
    QFETCH(int, position);
    QFETCH(QString, description);
    Form1->N4->trigger();
    QVERIFY(Form3->isVisible());
    for (const QString& key : keys) QTest::keyClick(Form3->TrackBar1, QKeySequence(key)[0].key());
    QCOMPARE(Form3->TrackBar1->Position(), position);
    QCOMPARE(descriptionOf(Form3->TrackBar1), description);
    QCOMPARE(Form3->windowTitle(), QStringLiteral("Form3"));
  }

  // Whatever takes the keyboard focus in any window says what it is.
  void everyFocusableControlHasAName() {
    for (QWidget* form : std::initializer_list<QWidget*>{Form1, Form2, Form3, Form4, Form5}) {
      for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() ||
            widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_"))
          continue;
        QVERIFY2(!nameOf(widget).isEmpty(), qPrintable(widget->objectName()));
      }
    }
  }

  // What takes the focus in the path box is its edit field, which carries the box's name.
  void pathBoxIsNamed() {
    QTest::keyClick(Form1, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->ComboBox1);
    QAccessibleInterface* box = accessible(Form1->ComboBox1);
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QAccessibleInterface* field = box->focusChild();
    QVERIFY(field);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Путь"));
    QCOMPARE(field->text(QAccessible::Value), QStringLiteral("D:\\"));
  }

  void pressingTheStripOpensTheChooser() {
    QAccessibleActionInterface* actions = accessible(Form1->Label1)->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    QVERIFY(!Form1->ShellComboBox1->isVisible());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(Form1->ShellComboBox1->isVisible());  // as a click on the strip does
  }

  // File names reach the screen reader as the program holds them: no markup, nothing dropped;
  // the description sets the name apart, the viewer's picture is named by the path as it is.
  void pictureNamesArePlainText_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "c.jpg";
    QTest::newRow("Cyrillic") << "Ёлка у дома.jpg";
    QTest::newRow("looks like markup") << "<b>bold<b> &amp; \"quoted\".jpg";
    QTest::newRow("spaces at both ends") << "  spaced  .jpg";
    QTest::newRow("right-to-left override") << "a\u202egepj.jpg";
  }
  void pictureNamesArePlainText() {
    QFETCH(QString, file);
    fixtures::writeJpeg(at(file), {.seed = 3});
    fixtures::enterPath(QStringLiteral("D:\\"));
    clickItem(Form1->ListBox2, file);
    QCOMPARE(descriptionOf(Form1->Image1).toUtf8(), "\u2068" + file.toUtf8() + "\u2069");
    QCOMPARE(nameOf(Form1->Image1), QStringLiteral("Просмотр"));

    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    const QByteArray path = "D:\\" + file.toUtf8();
    QCOMPARE(nameOf(Form2->Image1).toUtf8(), path);
  }

  // Stepping says the new picture's path; a file that cannot be shown leaves the old one.
  void viewerNamesThePictureShown() {
    fixtures::writeFile(at(QStringLiteral("c.jpg")), "not a picture");
    fixtures::enterPath(QStringLiteral("D:\\"));
    clickItem(Form1->ListBox2, QStringLiteral("a.jpg"));
    QTest::keyClick(Form1->ListBox2, Qt::Key_Return);
    QTRY_COMPARE(nameOf(Form2->Image1), QStringLiteral("D:\\a.jpg"));
    QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);
    QCOMPARE(nameOf(Form2->Image1), QStringLiteral("D:\\b.jpg"));
    fixtures::BoxAnswerer boxes;
    QTest::mouseClick(Form2->SpeedButton2, Qt::LeftButton);
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(nameOf(Form2->Image1), QStringLiteral("D:\\b.jpg"));
  }
};

QUILLORA_TEST_MAIN(TestAccessible)
#include "test_accessible.moc"
