#include "support/saver_session.h"

#include "runtime/resume.h"
#include "saver/scene_state.h"

namespace support {

SaverSession::SaverSession(int32_t width, int32_t height) {
  h.screen = {width, height, 15, 15};
  h.argumentText = "/s";
  h.logging = false;
  plat::Install(&h);
  saver::ResetScene();
  form = std::make_unique<saver::Velmora_S>();
  h.onPump = [this](int64_t) {
    if (onCopied && form->Loaded()) onCopied(*form);
  };
}

SaverSession::~SaverSession() {
  form.reset();
  plat::Install(nullptr);
}

void SaverSession::Run() {
  SetUpOnly();
  form->StopFlag = vb::kFalse;
  while (!vb::IsTrue(form->StopFlag)) {
    if (!vb::Try([&] { form->RenderPass(); })) return;
    if (onPassEnd) onPassEnd(*form);
    if (stopAfter > 0 && form->FrameNo >= stopAfter && form->Loaded()) vbt::Unload(*form);
  }
}

void SaverSession::SetUpOnly() {
  form->StopFlag = vb::kTrue;
  vbt::Load(*form);
}

}  // namespace support
