/*
 * Steps a real saver window from outside its own frame loop. SetUpOnly loads it with StopFlag set,
 * Run clears the flag and repeats Pass until it is set again, and the destructor removes the
 * backend.
 */
#include "support/saver_session.h"

#include <utility>

#include "runtime/resume.h"
#include "startup/startup.h"

namespace support {

SaverSession::SaverSession(int32_t width, int32_t height, std::optional<int32_t> seed) {
  h.screen = {width, height, 15, 15};
  h.argumentText = "/s";
  h.logging = false;
  MakeCurrent();
  saver::StartUp start = Velmora_B2::SaverStartUp();
  start.seed = seed;
  form = std::make_unique<saver::Velmora_S>(std::move(start));
  h.onPump = [this](int64_t) {
    if (onCopied && form->Loaded()) onCopied(*form);
  };
}

SaverSession::~SaverSession() {
  MakeCurrent();
  // The window goes while its screen is still the installed backend.
  form.reset();
  plat::Install(nullptr);
}

void SaverSession::Run() {
  SetUpOnly();
  form->SetStopFlag(vb::kFalse);
  while (!vb::IsTrue(form->Scene().StopFlag)) {
    if (!Pass()) return;
    // Loaded() keeps a window that the pass already closed from being unloaded twice.
    if (stopAfter > 0 && form->Scene().FrameNo >= stopAfter && form->Loaded()) vbt::Unload(*form);
  }
}

bool SaverSession::Pass() {
  MakeCurrent();
  if (!vb::Try([&] { form->RenderPass(); })) return false;
  if (onPassEnd) onPassEnd(*form);
  return true;
}

void SaverSession::SetUpOnly() {
  MakeCurrent();
  form->SetStopFlag(vb::kTrue);
  vbt::Load(*form);
}

}  // namespace support
