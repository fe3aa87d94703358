#pragma once
// The pictures the windows show, embedded from the files beside this header.
#include <span>

#include "platform/api/image.h"

namespace resources {

std::span<const unsigned char> File_preview_jpg();

// Decoded once, on first use.
const plat::Image& PreviewPicture();

}  // namespace resources
