#pragma once
// The dialog's face on Windows: by the name the program gives, else the system's dialog face.
// clang-format off
// Our header first: windows.h defines macros with the names of the constants it declares.
#include "platform/api/font.h"

#include <windows.h>
// clang-format on

namespace win32 {
HFONT CreateDialogFont(const plat::FontSpec& want, float pixelsPerInch);
}
