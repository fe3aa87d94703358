#pragma once
// The preview window: a still picture placed as a child into the host's preview area.
#include <cstdint>

#include "platform/toolkit/form.h"

namespace preview {

class Velmora_R : public vbt::Form {
 public:
  Velmora_R();
  void Form_Unload(int16_t& cancel) override;
  vbt::ImageBox Img_Prev;
};

// Reads the parent's size, loads the window, makes it the parent's child, sizes it and its
// picture and shows it. Failures pass up to the caller; a parent that names no window is one.
void PreviewSetUp(Velmora_R& window, int32_t parent);

}  // namespace preview
