#include "resources/resources.h"

#include "platform/soft/jpeg.h"
#include "platform/soft/pictures.h"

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

const plat::Image& BackgroundTile() {
  static const plat::Image tile = [] {
    plat::Image img;
    const auto bytes = File_tile_bmp();
    if (!soft::DecodeBmp(bytes.data(), bytes.size(), img)) img = plat::Image(394, 24, 0xC8C8C8);
    return img;
  }();
  return tile;
}

namespace {
soft::IconPicture LoadIcon(std::span<const unsigned char> bytes) {
  soft::IconPicture icon;
  if (!soft::DecodeIcon(bytes.data(), bytes.size(), icon)) {
    icon.image = plat::Image(32, 32, 0);
    icon.opaque.assign(32 * 32, 1);
  }
  return icon;
}
}  // namespace

// The resource numbers are those of the Windows program's resource script.
const soft::IconPicture& DialogIcon() {
  static const soft::IconPicture icon = [] {
    soft::IconPicture i = LoadIcon(File_icon_ico());
    i.resourceId = 1;
    return i;
  }();
  return icon;
}

const soft::IconPicture& HandCursor() {
  static const soft::IconPicture cursor = [] {
    soft::IconPicture c = LoadIcon(File_cursor_cur());
    c.resourceId = 2;
    return c;
  }();
  return cursor;
}

}  // namespace resources
