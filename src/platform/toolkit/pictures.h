#pragma once
// Reading the picture files of resources/: uncompressed BMP, and ICO / CUR with palettes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/api/icon.h"
#include "platform/api/image.h"
#include "platform/api/types.h"

namespace toolkit {

bool DecodeBmp(const unsigned char* data, size_t size, plat::Image& out);

bool DecodeIcon(const unsigned char* data, size_t size, plat::IconPicture& out);

}  // namespace toolkit
