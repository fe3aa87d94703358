#pragma once
// JPEG encoding with libjpeg-turbo, for the picture generator and the tools.
#include <vector>

#include "platform/api/image.h"

namespace lnx {
// Encodes a baseline (sequential) JFIF JPEG.
bool EncodeJpeg(const plat::Image& img, int quality, std::vector<unsigned char>& out);
}  // namespace lnx
