// The layouts name the families they were drawn with ("MS Sans Serif", "Verdana",
// "Franklin Gothic Medium"), which this system does not have. Each is mapped once, the
// first time it is asked for, to an installed family whose widths keep the layouts'
// captions within their designed boxes at the designed pixel height. So Qt is never
// asked for a missing family, which would cost it fontconfig's slow fallback search
// and give a stand-in wider than the design.
#pragma once

#include <QString>

namespace tk {

// The installed family a designed one is drawn with; a family the layouts do not name,
// or one none of whose stand-ins is installed, comes back as it is.
QString InstalledFamily(const QString& designed);

}  // namespace tk
