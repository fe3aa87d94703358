#pragma once
// The pictures the windows show, embedded from the files beside this header.
#include <span>

#include "platform/api/icon.h"
#include "platform/api/image.h"

namespace resources {

std::span<const unsigned char> File_preview_jpg();
std::span<const unsigned char> File_tile_bmp();
std::span<const unsigned char> File_icon_ico();
std::span<const unsigned char> File_cursor_cur();

// Decoded once, on first use.
const plat::Image& PreviewPicture();    // 152 x 112, the preview's still
const plat::Image& BackgroundTile();    // 394 x 24, the dialog's background
const plat::IconPicture& DialogIcon();  // 32 x 32
const plat::IconPicture& HandCursor();  // 32 x 32, hot spot (12, 1)

}  // namespace resources
