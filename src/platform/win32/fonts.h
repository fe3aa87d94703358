#pragma once
// The dialog's face on Windows: by the name the program gives, else the system's dialog face.
#include <windows.h>

#include "platform/soft/text.h"

namespace win32 {
HFONT CreateDialogFont(const soft::FontSpec& want, float pixelsPerInch);
}
