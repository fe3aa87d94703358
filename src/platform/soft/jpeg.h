#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/api/image.h"

namespace soft {
// Decodes a JPEG held in memory; false when it is not one.
bool DecodeJpeg(const unsigned char* data, size_t size, plat::Image& out);
// Encodes a baseline (sequential) JFIF JPEG.
bool EncodeJpeg(const plat::Image& img, int quality, std::vector<unsigned char>& out);
}  // namespace soft
