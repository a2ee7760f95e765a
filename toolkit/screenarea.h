// The screen's available area asked of the X display directly, before the application
// object connects to it, for work that starts at once at the size a maximised window
// will have (the picture the program starts on).
#pragma once

#include <QRect>
#include <optional>
#include <string>

namespace tk {

// The area Qt's X platform will give as the screen's available geometry: the default
// screen's root window, cut to the work area its window manager publishes
// (_NET_WORKAREA, the first desktop's). platform and display are the values of Qt's
// -platform and -display options when given. Nothing when the program will not run on
// X (another platform named by the option or QT_QPA_PLATFORM, or a Wayland session),
// or there is no display to ask.
std::optional<QRect> AvailableAreaBeforeApplication(const std::optional<std::string>& platform,
                                                    const std::optional<std::string>& display);

}  // namespace tk
