/*
 * Works out the area over a short-lived X connection of its own. The platform check comes first,
 * so nothing is opened when Qt is taken not to run on X. The root window then gives the full size,
 * which the window manager's property may reduce. A failed connection or request yields nothing,
 * while an absent or malformed property yields the whole root.
 */
#include "screenarea.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tk {

namespace {

bool isX(std::string_view platform) { return platform == "xcb" || platform.starts_with("xcb:"); }

// As Qt picks its platform: the option, else the variable, else Wayland in a Wayland
// session (taken here as not X even where Qt would fall back to X).
bool runsOnX(const std::optional<std::string>& platform) {
  if (platform) return isX(*platform);
  const char* named = std::getenv("QT_QPA_PLATFORM");
  // A variable set to an empty string counts as unset.
  if (named && *named) return isX(named);
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return !std::getenv("WAYLAND_DISPLAY") && !(session && std::strcmp(session, "wayland") == 0);
}

struct Disconnect {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

}  // namespace

std::optional<QRect> AvailableAreaBeforeApplication(const std::optional<std::string>& platform,
                                                    const std::optional<std::string>& display) {
  if (!runsOnX(platform)) return std::nullopt;
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, Disconnect> c(
      xcb_connect(display ? display->c_str() : nullptr, &screenNumber));
  // xcb_connect returns an object even on failure, so the error shows only here; the unique_ptr
  // disconnects it on every return.
  if (xcb_connection_has_error(c.get())) return std::nullopt;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::nullopt;
  const xcb_screen_t* screen = it.data;
  const QRect root(0, 0, screen->width_in_pixels, screen->height_in_pixels);

  static constexpr char kWorkArea[] = "_NET_WORKAREA";
  // The 1 asks for an existing atom only, so the lookup creates none and can answer XCB_ATOM_NONE.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c.get(), xcb_intern_atom(c.get(), 1, sizeof kWorkArea - 1, kWorkArea), nullptr);
  if (!atom) return std::nullopt;
  const xcb_atom_t workArea = atom->atom;
  std::free(atom);
  if (workArea == XCB_ATOM_NONE) return root;  // no window manager has published one
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      c.get(), xcb_get_property(c.get(), 0, screen->root, workArea, XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  if (!property) return std::nullopt;
  QRect area = root;
  if (property->type == XCB_ATOM_CARDINAL && property->format == 32 &&
      xcb_get_property_value_length(property) >= int(4 * sizeof(std::uint32_t))) {
    const auto* r = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
    // The values are x, y, width and height: 0, 30, 1920, 1050 on a 1920 by 1080 root leaves rows
    // 30 to 1079. They lie inside the reply, so they are read before it is freed.
    area = root & QRect(int(r[0]), int(r[1]), int(r[2]), int(r[3]));
  }
  std::free(property);
  return area;
}

}  // namespace tk
