#pragma once
// Which part of a full-screen window each monitor shows. Plain geometry, with no X in it, so that
// layouts the test servers cannot make are tested too.
#include <vector>

#include "platform/api/types.h"

namespace sdl {

struct Monitor {
  plat::Rect area;  // on the X screen
  bool primary = false;
  bool operator==(const Monitor&) const = default;
};

// The parts of a window (its rectangle on the screen) that the monitors show, in screen
// coordinates: one per monitor it overlaps, clipped to the window, the primary monitor's first,
// the others in the order given. A part inside another one (a mirrored or cloned monitor) is
// left out: the larger window shows it already. Empty when fewer than two parts remain: the
// window is then shown as the one window it is.
std::vector<plat::Rect> MonitorParts(const std::vector<Monitor>& monitors,
                                     const plat::Rect& window);

}  // namespace sdl
