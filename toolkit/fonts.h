// The layouts name the families they were drawn with ("MS Sans Serif", "Verdana",
// "Franklin Gothic Medium"), which this system does not have. Each is mapped once, the
// first time one is asked for, to an installed family whose widths keep every caption of
// the layouts clear of its neighbours at the designed pixel height. So Qt is never asked
// for a missing family, which would cost it fontconfig's slow fallback search and give a
// stand-in wider than the design.
#pragma once

#include <QString>

namespace tk {

// Starts reading the system's font configuration (fontconfig's files and caches, the
// largest part of a start) on a worker thread, so that it goes on while the application
// object connects to the display. Call once, before the application object is made;
// the first InstalledFamily() waits for it.
void ReadFontConfigurationAhead();
// Waits for that read: a program that ends before any window must not end under it.
void FinishFontConfiguration();

// The installed family a designed one is drawn with; a family the layouts do not name,
// or one none of whose stand-ins is installed, comes back as it is.
QString InstalledFamily(const QString& designed);

}  // namespace tk
