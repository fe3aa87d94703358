#pragma once
// Decoding a JPEG held in memory, a service every platform's host provides (libjpeg-turbo on
// Linux, OLE on Windows).
#include <cstddef>

#include "platform/api/image.h"

namespace plat {
// False when the data is not a JPEG the host can read.
bool DecodeJpeg(const unsigned char* data, size_t size, Image& out);
}  // namespace plat
