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

// The picture as 0xAARRGGBB pixels, opaque where the mask (if any) shows it.
std::vector<uint32_t> IconArgb(const plat::Image& picture, const std::vector<uint8_t>* opaque);

bool DecodeIcon(const unsigned char* data, size_t size, plat::IconPicture& out);

}  // namespace toolkit
