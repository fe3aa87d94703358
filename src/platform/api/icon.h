#pragma once
// An icon or cursor picture as the windows hand it to the platform.
#include <cstdint>
#include <vector>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace plat {

struct IconPicture {
  Image image;
  std::vector<uint8_t> opaque;  // 1 where the AND mask shows the picture
  Point hotspot;                // cursors only
  int bitsPerPixel = 0;
  bool isCursor = false;
  int resourceId = 0;  // the same picture as a resource of the program, where it is one
};

}  // namespace plat
