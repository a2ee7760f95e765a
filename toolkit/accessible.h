// What screen readers learn of the toolkit's own components, through Qt's
// accessibility bridge. Qt's stock interfaces cover the rest; these differ:
//   Label  a label with a click handler is a button whose press action clicks
//          it; its name is the caption without the trailing spaces that widen
//          its click area; its hint is its description. A label named in its
//          layout ("Число файлов") keeps that name, and its caption is its value.
//          The caption is its text either way.
//   ComboBox  named by its layout ("Путь"), not by its text, which is its value.
//   Image  a picture. A control named in its layout ("Просмотр") is described
//          by the shown file's name, set apart by isolates (picture::isolated);
//          one without a name is named by the shown file's path. Both as plain
//          text, as the program holds them.
#pragma once

class QWidget;

namespace tk {

// Call from the constructors of those components: makes their interfaces the
// ones Qt creates. Repeated calls do nothing.
void installAccessibility();

// Tells assistive technology that what a control shows, and so its name or
// description, has changed.
void announceNewContent(QWidget* widget);

}  // namespace tk
