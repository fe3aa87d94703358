#pragma once
// PNG files with libpng, for the tools and the tests.
#include <string>

#include "platform/api/image.h"

namespace lnx {
// Writes the image as an 8-bit RGB PNG; false unless every byte reached the file.
bool WritePng(const std::string& path, const plat::Image& img);
// Reads an RGB or RGBA PNG; false when it cannot.
bool ReadPng(const std::string& path, plat::Image& img);
}  // namespace lnx
