#include "resources/resources.h"

#include "platform/soft/jpeg.h"

namespace resources {

const plat::Image& PreviewPicture() {
  static const plat::Image picture = [] {
    plat::Image img;
    const auto bytes = File_preview_jpg();
    if (!soft::DecodeJpeg(bytes.data(), bytes.size(), img)) img = plat::Image(152, 112, 0);
    return img;
  }();
  return picture;
}

}  // namespace resources
