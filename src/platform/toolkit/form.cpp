// The toolkit's forms, shared by every backend: sizes in twips, the client image, the handlers.
#include "platform/toolkit/form.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/convert.h"

namespace vbt {
namespace {

// The forms that have a window, in the order they were loaded: the program's, as its message
// loop and DoEvents serve every window of the process. The only state the forms share; each
// form keeps its own window, controls and focus.
std::vector<Form*>& LoadedForms() {
  // Built on the first call, so forms that are themselves globals do not depend on initialisation
  // order between files.
  static std::vector<Form*> forms;
  return forms;
}

int32_t TwipsToPx(float twips, float tpp) {
  return static_cast<int32_t>(std::lround(twips / tpp));
}

}  // namespace

// The top bit marks a system colour, whose index is the low byte: 0x8000000F has index 15 and
// gives 0xC0C0C0. Without that bit the low 24 bits are the colour itself.
uint32_t ResolveColor(uint32_t ole) {
  if ((ole & 0x80000000u) == 0) return plat::ColorRefToPixel(ole & 0xFFFFFF);
  switch (ole & 0xFF) {
    case 5:
      return 0xFFFFFF;  // window background
    case 8:
      return 0x000000;  // window text
    case 15:
      return 0xC0C0C0;  // button face
    case 16:
      return 0x808080;  // button shadow
    case 18:
      return 0x000000;  // button text
    case 20:
      return 0xFFFFFF;  // button highlight
    default:
      return 0xC0C0C0;
  }
}

namespace {
bool Shown(const Control* c);
}  // namespace

Form::Form() = default;
// Only the list entry needs care, or the message loop would keep a dangling pointer. Form_Unload
// does not run here; Unload has to be called before for that.
Form::~Form() {
  if (native_) {
    std::erase(LoadedForms(), this);
  }
}

int LoadedFormCount() {
  return static_cast<int>(LoadedForms().size());
}

Hwnd Form::hWnd() const {
  return native_ ? native_->Handle() : 0;
}

// The stored size is the outer one, so the frame comes off after conversion; a form smaller than
// its frame gets a client width of 0, not a negative one.
int32_t Form::ClientWidthPx() const {
  return std::max(0, TwipsToPx(width_, TwipsPerPixelX()) - FrameWidthPx());
}
int32_t Form::ClientHeightPx() const {
  return std::max(0, TwipsToPx(height_, TwipsPerPixelY()) - FrameHeightPx());
}

// Before loading, the setters only store their values; Load calls this once the window exists. The
// redraw follows because a new size brings a new, blank client image.
void Form::ApplyBounds() {
  if (!native_) return;
  native_->SetBounds(TwipsToPx(left_, TwipsPerPixelX()), TwipsToPx(top_, TwipsPerPixelY()),
                     ClientWidthPx(), ClientHeightPx());
  Refresh();
}

void Form::SetWidth(float w) {
  width_ = w;
  ApplyBounds();
}
void Form::SetHeight(float h) {
  height_ = h;
  ApplyBounds();
}
void Form::Move(float left, float top) {
  left_ = left;
  top_ = top;
  ApplyBounds();
}
void Form::Move(float left, float top, float width, float height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyBounds();
}
void Form::SetWindowState(WindowState) {}

void Form::Show() {
  if (!native_) Load(*this);
  // Form_Load runs inside Load and may have unloaded the form again.
  if (!native_) return;
  if (CenterOnShow && !shownOnce_) {
    // With a screen 15360 twips wide and a form of 4800, left becomes 5280. Later calls leave the
    // form where it was moved to.
    Move(std::floor((ScreenWidth() - width_) / 2), std::floor((ScreenHeight() - height_) / 2));
  }
  const bool first = !shownOnce_;
  shownOnce_ = true;
  native_->SetVisible(true);
  if (first && !focused_) {
    // As a window opens, its first control that can take the focus does.
    for (Control* c : controls_) {
      if (c->TakesFocus() && Shown(c)) {
        c->SetFocus();
        break;
      }
    }
  }
}
void Form::Hide() {
  if (native_) native_->SetVisible(false);
}

void Form::Invalidate(Control* c) {
  // Each control is queued once, however often it asks before the next repaint.
  if (std::find(invalid_.begin(), invalid_.end(), c) == invalid_.end()) invalid_.push_back(c);
}

namespace {
bool Shown(const Control* c) {
  bool shown = c->Visible;
  // A control counts as shown only if every picture box around it is visible too.
  for (const PictureBox* p = c->container; p && shown; p = p->container) shown = p->Visible;
  return shown;
}
bool Overlap(const plat::Rect& a, const plat::Rect& b) {
  // Right and bottom edges are exclusive, so rectangles that merely touch do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
}  // namespace

void Form::RepaintInvalid() {
  if (invalid_.empty() || !native_) {
    invalid_.clear();
    return;
  }
  std::vector<Control*> pending;
  // Taking the list first lets a control that invalidates itself while painting queue for the next
  // pass, instead of changing the vector being walked.
  pending.swap(invalid_);
  plat::Image& img = native_->Client();
  std::vector<plat::Rect> changed;
  for (Control* c : pending) {
    if (!Shown(c)) continue;
    const plat::Rect area = c->Bounds();
    // The control, then whatever lies over it, in their order.
    bool above = false;
    for (Control* o : controls_) {
      if (o == c) above = true;
      if (!above || !Shown(o) || !Overlap(o->Bounds(), area)) continue;
      o->Paint(img, o->Bounds());
    }
    changed.push_back(area);
  }
  if (!changed.empty()) native_->Present(changed, false);
}

void Form::Refresh() {
  // Everything is drawn below, so single requests still waiting are moot.
  invalid_.clear();
  if (!native_) return;
  plat::Image& img = native_->Client();
  img.Fill(ResolveColor(BackColor));
  native_->ClientReplaced();
  for (Control* c : controls_) {
    if (Shown(c)) c->Paint(img, c->Bounds());
  }
  native_->Present({plat::Rect{0, 0, img.width, img.height}}, false);
}

Control* Form::HitTest(int32_t x, int32_t y, bool mouseOnly) const {
  // Walks from the top of the stacking order down, so the control drawn last wins where several
  // overlap.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    Control* c = *it;
    if (!c->Visible || (mouseOnly && !c->TakesMouse())) continue;
    const plat::Rect r = c->Bounds();
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return c;
  }
  return nullptr;
}

float Form::ToScaleX(int32_t px) const {
  return Scale == ScaleMode::kTwips ? static_cast<float>(px) * TwipsPerPixelX()
                                    : static_cast<float>(px);
}
float Form::ToScaleY(int32_t py) const {
  return Scale == ScaleMode::kTwips ? static_cast<float>(py) * TwipsPerPixelY()
                                    : static_cast<float>(py);
}

void Form::Form_MouseDown(int16_t&, int16_t&, float&, float&) {}
void Form::Form_MouseMove(int16_t&, int16_t&, float&, float&) {}
void Form::Form_MouseUp(int16_t&, int16_t&, float&, float&) {}

void Control::SetFocus() {
  if (form) form->FocusControl(this);
}

bool Control::Focused() const {
  return form && form->FocusedControl() == this;
}

void Form::FocusControl(Control* c) {
  if (focused_ == c) return;
  // Both the control losing the focus and the one gaining it look different afterwards, so both
  // are redrawn, at once. Null just takes the focus away.
  if (focused_) Invalidate(focused_);
  focused_ = c;
  if (c) Invalidate(c);
  RepaintInvalid();
}

void Form::OnKeyDown(int16_t keyCode, int16_t shift) {
  // Escape presses the Cancel button wherever the focus is; other keys go to the focused
  // control first, and what it uses does not reach the form's handler.
  constexpr int16_t kEscape = 27;
  if (keyCode == kEscape) {
    // Without a visible Cancel button, Escape goes on like any other key.
    for (Control* c : controls_) {
      auto* b = dynamic_cast<CommandButton*>(c);
      if (b && b->Cancel && Shown(b)) {
        b->Press();
        return;
      }
    }
  }
  if (focused_ && Shown(focused_) && focused_->KeyDown(keyCode)) return;
  Form_KeyDown(keyCode, shift);
}

void Form::OnKeyUp(int16_t keyCode, int16_t) {
  if (focused_ && Shown(focused_)) focused_->KeyUp(keyCode);
}

void Form::OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) {
  if (button == 1) {
    if (Control* c = HitTest(x, y, true)) {
      // The pressed control keeps the mouse until button 1 is released, even when the pointer
      // leaves it.
      captured_ = c;
      c->MouseDown(x, y);
      return;
    }
  }
  float fx = ToScaleX(x), fy = ToScaleY(y);
  Form_MouseDown(button, shift, fx, fy);
}

void Form::OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) {
  if (captured_ && button == 1) {
    Control* c = captured_;
    // Released before the control hears of it: its click handler may pump messages, and those must
    // not find a stale capture.
    captured_ = nullptr;
    const plat::Rect r = c->Bounds();
    c->MouseUp(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
    return;
  }
  float fx = ToScaleX(x), fy = ToScaleY(y);
  Form_MouseUp(button, shift, fx, fy);
}

void Form::OnMouseMove(int16_t button, int16_t shift, int32_t x, int32_t y) {
  if (captured_) {
    const plat::Rect r = captured_->Bounds();
    captured_->MouseDrag(x >= r.left && x < r.right && y >= r.top && y < r.bottom);
  }
  if (native_) {
    const Control* over = HitTest(x, y, false);
    const plat::IconPicture* want = over && over->MousePointer == 99 ? over->MouseIcon : nullptr;
    // The window is told only when the picture changes, not on every move. Null restores the
    // default pointer.
    if (want != pointer_) {
      pointer_ = want;
      native_->SetPointer(want);
    }
  }
  float fx = ToScaleX(x), fy = ToScaleY(y);
  Form_MouseMove(button, shift, fx, fy);
}

void Form::OnCloseRequest() {
  Unload(*this);
}

void Form::OnRepaint() {
  Refresh();
}

void Form::OnDestroyed() {
  // The window is gone already (with its parent, say): unload the form without it.
  int16_t cancel = 0;
  // Whatever the handler puts in cancel is ignored, since there is no window left to keep.
  Form_Unload(cancel);
  if (native_) {
    std::erase(LoadedForms(), this);
  }
  native_.reset();
}

void Load(Form& f) {
  if (f.native_) return;
  plat::WindowSpec design;
  design.caption = f.Caption;
  design.borderStyle = f.BorderStyle;
  design.minButton = f.MinButton;
  design.showInTaskbar = f.ShowInTaskbar;
  design.takesOverInput = f.TakesOverInput;
  design.onePerSession = f.OnePerSession;
  design.backColor = ResolveColor(f.BackColor);
  design.icons = f.Icons;
  f.native_ = plat::Current().CreateNativeWindow(design, &f);
  // Window and list entry come before Form_Load, so the handler can already show or move the form
  // without loading it a second time.
  LoadedForms().push_back(&f);
  f.ApplyBounds();
  f.Form_Load();
}

void Unload(Form& f) {
  if (!f.native_) return;
  int16_t cancel = 0;
  f.Form_Unload(cancel);
  // The handler may refuse, or may have unloaded the form itself. The Form object and its controls
  // outlive the window, so it can be loaded again.
  if (cancel != 0 || !f.native_) return;
  std::erase(LoadedForms(), &f);
  f.native_.reset();
}

void ShowModal(Form& f) {
  f.Show();
  // Loaded is tested first because Native is null once the form is unloaded.
  RunUntil([&] { return !f.Loaded() || !f.Native()->Visible(); });
}

void DoEvents() {
  // Pictures drawn into persistent images show from the next repaint on.
  const std::vector<Form*> forms = LoadedForms();
  for (Form* f : forms) f->RepaintInvalid();
  plat::Current().DoEvents();
}

void End() {
  plat::Current().EndProgram(0);
  std::abort();  // a backend's EndProgram never returns
}
std::string Command() {
  return plat::Current().ArgumentText();
}
float TwipsPerPixelX() {
  return plat::Current().Screen().twipsPerPixelX;
}
float TwipsPerPixelY() {
  return plat::Current().Screen().twipsPerPixelY;
}
float ScreenWidth() {
  const auto s = plat::Current().Screen();
  // 1024 pixels at 15 twips each are 15360 twips.
  return static_cast<float>(s.widthPx) * s.twipsPerPixelX;
}
float ScreenHeight() {
  const auto s = plat::Current().Screen();
  return static_cast<float>(s.heightPx) * s.twipsPerPixelY;
}

}  // namespace vbt
