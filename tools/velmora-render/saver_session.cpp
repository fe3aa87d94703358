/*
 * Runs the saver window on a headless platform that stays installed for the session's lifetime.
 * The platform's pump and sleep callbacks call the hooks, which may be set after construction
 * because they are looked up at each call.
 */
#include "saver_session.h"

#include "saver/scene.h"
#include "startup/startup.h"

namespace render {

SaverSession::SaverSession(int32_t width, int32_t height) {
  h.screen = {width, height, 15, 15};
  h.argumentText = "/s";
  h.logging = false;
  plat::Install(&h);
  Velmora_B1::ResetModuleState();
  Velmora_B2::CursorCount.reset();
  form = std::make_unique<saver::Velmora_S>();
  h.onPump = [this](int64_t) {
    if (onCopied && form->Loaded()) onCopied(*form);
  };
  h.onSleep = [this] {
    if (onPassEnd) onPassEnd(*form);
    // Checked after onPassEnd, so the hook still sees the last pass.
    if (stopAfter > 0 && form->FrameNo >= stopAfter && form->Loaded()) vbt::Unload(*form);
  };
}

SaverSession::~SaverSession() {
  // The window must go while its platform is still installed.
  form.reset();
  plat::Install(nullptr);
}

void SaverSession::Run() {
  vbt::Load(*form);
}

void SaverSession::SetUpOnly() {
  form->StopFlag = vb::kTrue;
  vbt::Load(*form);
}

}  // namespace render
