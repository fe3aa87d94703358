#pragma once
// The dialog's face on Windows: by the name the program gives, else the system's dialog face.
// clang-format off
// Our header first: windows.h defines macros with the names of the constants it declares.
#include "platform/soft/text.h"

#include <windows.h>
// clang-format on

namespace win32 {
HFONT CreateDialogFont(const soft::FontSpec& want, float pixelsPerInch);
}
