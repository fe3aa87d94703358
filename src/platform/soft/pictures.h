#pragma once
// Reading the picture files of resources/: uncompressed BMP, and ICO / CUR with palettes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/api/image.h"
#include "platform/api/types.h"

namespace soft {

bool DecodeBmp(const unsigned char* data, size_t size, plat::Image& out);

struct IconPicture {
  plat::Image image;
  std::vector<uint8_t> opaque;  // 1 where the AND mask shows the picture
  plat::Point hotspot;          // cursors only
  int bitsPerPixel = 0;
  bool isCursor = false;
  int resourceId = 0;  // the same picture as a resource of the program, where it is one
};
bool DecodeIcon(const unsigned char* data, size_t size, IconPicture& out);

}  // namespace soft
