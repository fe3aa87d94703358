/*
 * Decodes the embedded picture files on demand and hands them out by reference. Each accessor
 * keeps its picture in a function-local static, so decoding runs once, even if threads race to the
 * first call, and later calls return the same object. A file that fails to decode is replaced by a
 * plain picture of fixed size, so callers need no error path.
 */
#include "resources/resources.h"

#include "platform/api/jpeg.h"
#include "platform/toolkit/pictures.h"

namespace resources {

const plat::Image& PreviewPicture() {
  static const plat::Image picture = [] {
    plat::Image img;
    const auto bytes = File_preview_jpg();
    if (!plat::DecodeJpeg(bytes.data(), bytes.size(), img)) img = plat::Image(152, 112, 0);
    return img;
  }();
  return picture;
}

const plat::Image& BackgroundTile() {
  static const plat::Image tile = [] {
    plat::Image img;
    const auto bytes = File_tile_bmp();
    if (!toolkit::DecodeBmp(bytes.data(), bytes.size(), img)) img = plat::Image(394, 24, 0xC8C8C8);
    return img;
  }();
  return tile;
}

namespace {
plat::IconPicture LoadIcon(std::span<const unsigned char> bytes) {
  plat::IconPicture icon;
  if (!toolkit::DecodeIcon(bytes.data(), bytes.size(), icon)) {
    icon.image = plat::Image(32, 32, 0);
    // One entry per pixel, all opaque, so the fallback is a visible square.
    icon.opaque.assign(32 * 32, 1);
  }
  return icon;
}
}  // namespace

// The resource numbers are those of the Windows program's resource script.
const plat::IconPicture& DialogIcon() {
  static const plat::IconPicture icon = [] {
    plat::IconPicture i = LoadIcon(File_icon_ico());
    i.resourceId = 1;
    return i;
  }();
  return icon;
}

const plat::IconPicture& HandCursor() {
  static const plat::IconPicture cursor = [] {
    plat::IconPicture c = LoadIcon(File_cursor_cur());
    c.resourceId = 2;
    return c;
  }();
  return cursor;
}

}  // namespace resources
