/*
 * Asks the server for its DPMS level, taking any failed query, null display or disabled DPMS as
 * screens on.
 */
#include "platform/x11/dpms.h"

#include <X11/Xmd.h>
#include <X11/extensions/dpms.h>

namespace x11 {

bool ScreensOff(Display* x) {
  int event = 0, error = 0;
  if (!x || !DPMSQueryExtension(x, &event, &error) || !DPMSCapable(x)) return false;
  CARD16 level = DPMSModeOn;
  BOOL enabled = False;
  if (!DPMSInfo(x, &level, &enabled)) return false;
  return enabled && level != DPMSModeOn;
}

}  // namespace x11
