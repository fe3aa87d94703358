#pragma once
// The window toolkit: forms with their event handlers, loaded, shown and unloaded the way the
// system's toolkit does it. Sizes and positions of forms are in twips; the mouse handlers get
// their coordinates in the form's scale (twips, or pixels with ScaleMode 3).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/backend.h"
#include "platform/api/font.h"
#include "platform/toolkit/gdi.h"
#include "platform/toolkit/pictures.h"

namespace vbt {

using plat::Hwnd;

enum class ScaleMode { kTwips = 1, kPixels = 3 };
enum class WindowState { kNormal = 0, kMinimized = 1, kMaximized = 2 };

class Form;
class PictureBox;

// A control drawn by the toolkit into its form's client area. Position and size are in the
// scale of its parent: the form's, or the containing picture box's.
class Control {
 public:
  virtual ~Control() = default;
  float Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  int MousePointer = 0;  // 99: the custom MouseIcon
  const plat::IconPicture* MouseIcon = nullptr;
  Form* form = nullptr;  // set when added to a form
  PictureBox* container = nullptr;

  void Move(float left, float top) { Left = left, Top = top; }
  void Move(float left, float top, float width, float height) {
    Left = left, Top = top, Width = width, Height = height;
  }
  // Outer rectangle in the form's client pixels.
  plat::Rect Bounds() const;
  float ParentScale() const;  // twips (or 1) per pixel of the parent's scale
  virtual void Paint(plat::Image& target, const plat::Rect& px) = 0;
  // Makes this the form's focused control, which gets the keys a control handles.
  virtual void SetFocus();
  virtual bool TakesFocus() const { return false; }
  bool Focused() const;
  // Keys that reach the focused control; true when the control used the key.
  virtual bool KeyDown(int16_t keyCode) {
    (void)keyCode;
    return false;
  }
  virtual void KeyUp(int16_t keyCode) { (void)keyCode; }
  // Mouse handling of controls that take it; coordinates in the form's client pixels.
  virtual bool TakesMouse() const { return false; }
  virtual void MouseDown(int32_t, int32_t) {}
  virtual void MouseUp(bool inside) { (void)inside; }
  virtual void MouseDrag(bool inside) { (void)inside; }
};

// A picture box. With AutoRedraw its drawing goes into a persistent image that every repaint
// shows; without, drawing goes straight onto the window and the next repaint covers it.
class PictureBox : public Control {
 public:
  PictureBox();
  ~PictureBox() override;
  uint32_t BackColor = 0x8000000F;
  uint32_t ForeColor = 0x80000012;
  uint32_t FillColor = 0;
  int FillStyle = 1;  // 0 solid, 1 transparent
  int BorderStyle = 1;
  bool AutoRedraw = false;
  bool AutoSize = false;
  ScaleMode Scale = ScaleMode::kTwips;
  bool HasFocus = false;

  void SetPicture(const plat::Image* picture);
  gdi32::HDC hDC();
  void Cls();
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
  void SetAutoRedraw(bool on) { AutoRedraw = on; }
  int32_t BorderPx() const { return BorderStyle ? 2 : 0; }
  plat::Rect ClientBounds() const;  // form client pixels
  void Paint(plat::Image& target, const plat::Rect& px) override;
  void SetFocus() override {
    HasFocus = true;
    Control::SetFocus();
  }

 private:
  void Sync();  // the persistent image and the contexts follow the current size
  const plat::Image* picture_ = nullptr;
  plat::Image image_;
  std::unique_ptr<plat::DrawingSurface> surface_;  // the memory of image_, where the system has it
  plat::DeviceContext persistent_, window_;
  gdi32::HDC persistentDC_ = 0, windowDC_ = 0;
  bool painted_ = false;  // the persistent image holds the background
};

// A label: its caption in its font; transparent with BackStyle 0; sized to its text with AutoSize.
class Label : public Control {
 public:
  std::string Caption;
  bool AutoSize = false;
  int BackStyle = 1;
  uint32_t ForeColor = 0x80000012, BackColor = 0x8000000F;
  plat::FontSpec Font;
  std::function<void()> Click;
  void Fit();  // applies AutoSize
  void Paint(plat::Image& target, const plat::Rect& px) override;
  bool TakesMouse() const override { return static_cast<bool>(Click); }
  void MouseUp(bool inside) override;
};

// A classic raised push button: pressed while the button is held over it, Click on release inside.
// With the focus it shows the default frame and a dotted focus rectangle; Enter presses it on the
// key's press, Space on the key's release. A Cancel button is pressed by Escape.
class CommandButton : public Control {
 public:
  std::string Caption;
  plat::FontSpec Font;
  std::function<void()> Click;
  bool Cancel = false;
  bool Pressed() const { return pressed_; }
  void Paint(plat::Image& target, const plat::Rect& px) override;
  bool TakesMouse() const override { return !native_; }
  bool TakesFocus() const override { return true; }
  void SetFocus() override;
  void MouseDown(int32_t, int32_t) override;
  void MouseUp(bool inside) override;
  void MouseDrag(bool inside) override;
  bool KeyDown(int16_t keyCode) override;
  void KeyUp(int16_t keyCode) override;
  void Press();  // as a click on it

 private:
  void PaintFace(plat::Image& target, const plat::Rect& px);
  bool pressed_ = false;
  bool spaceHeld_ = false;
  // Where the platform has push buttons of its own, the button is one of them.
  std::unique_ptr<plat::NativeButton> native_;
  const plat::NativeWindow* nativeOwner_ = nullptr;
};

// An image control: shows its picture at the picture's own size from its top-left corner;
// its own size only bounds what is shown.
class ImageBox : public Control {
 public:
  const plat::Image* Picture = nullptr;
  void Paint(plat::Image& target, const plat::Rect& px) override;
};

class Form : public plat::WindowEvents {
 public:
  Form();
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Design-time properties, set by the window class before it is loaded.
  std::string Caption;
  int BorderStyle = 0;
  bool MinButton = false;
  bool ShowInTaskbar = false;
  // See plat::WindowSpec::takesOverInput.
  bool TakesOverInput = false;
  // See plat::WindowSpec::onePerSession.
  bool OnePerSession = false;
  uint32_t BackColor = 0;  // a colour value 0x00BBGGRR, or a system colour (0x80000000 | index)
  ScaleMode Scale = ScaleMode::kTwips;
  std::vector<const plat::Image*> Icons;

  // Twips, outer size.
  float Left() const { return left_; }
  float Top() const { return top_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  void SetWidth(float w);
  void SetHeight(float h);
  void Move(float left, float top);
  void Move(float left, float top, float width, float height);
  void SetWindowState(WindowState s);

  void Show();
  void Hide();
  bool Loaded() const { return native_ != nullptr; }
  Hwnd hWnd() const;
  plat::NativeWindow* Native() const { return native_.get(); }

  // Controls in their order from bottom to top; a contained control names its container.
  void AddControl(Control* c, PictureBox* container = nullptr) {
    c->form = this;
    c->container = container;
    controls_.push_back(c);
  }
  // Redraws the background and every control into the client image and shows it.
  void Refresh();
  Control* FocusedControl() const { return focused_; }
  void FocusControl(Control* c);
  // Asks for a repaint of the control (and what lies over it) at the next message pump.
  void Invalidate(Control* c);
  void RepaintInvalid();
  bool CenterOnShow = false;  // StartUpPosition 2

  // Event handlers, named as the system names them.
  virtual void Form_Load() {}
  virtual void Form_Unload(int16_t& cancel) { (void)cancel; }
  virtual void Form_KeyDown(int16_t& keyCode, int16_t& shift) {
    (void)keyCode;
    (void)shift;
  }
  virtual void Form_MouseDown(int16_t& button, int16_t& shift, float& x, float& y);
  virtual void Form_MouseMove(int16_t& button, int16_t& shift, float& x, float& y);
  virtual void Form_MouseUp(int16_t& button, int16_t& shift, float& x, float& y);
  virtual void Form_Resize() {}

  // Non-client size of the border style, in pixels (both sides together).
  int32_t FrameWidthPx() const { return BorderStyle == 0 ? 0 : plat::kFrameWidthPx; }
  int32_t FrameHeightPx() const { return BorderStyle == 0 ? 0 : plat::kFrameHeightPx; }
  int32_t ClientWidthPx() const;
  int32_t ClientHeightPx() const;

  // plat::WindowEvents
  void OnKeyDown(int16_t keyCode, int16_t shift) override;
  void OnKeyUp(int16_t keyCode, int16_t shift) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnCloseRequest() override;
  void OnDestroyed() override;
  void OnRepaint() override;
  void OnResized() override { Form_Resize(); }

 private:
  friend void Load(Form&);
  friend void Unload(Form&);
  void ApplyBounds();
  float ToScaleX(int32_t px) const;
  float ToScaleY(int32_t py) const;

  Control* HitTest(int32_t x, int32_t y, bool mouseOnly) const;
  std::unique_ptr<plat::NativeWindow> native_;
  std::vector<Control*> controls_;
  Control* captured_ = nullptr;
  Control* focused_ = nullptr;
  const plat::IconPicture* pointer_ = nullptr;
  std::vector<Control*> invalid_;
  bool shownOnce_ = false;
  float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// Creates the form's window hidden and runs its load handler; returns when that handler returns.
void Load(Form& f);
// Runs the unload handler and, unless it cancels, destroys the window.
void Unload(Form& f);
// Loads the form if needed, shows it and returns only once it is hidden or unloaded.
void ShowModal(Form& f);
void DoEvents();
[[noreturn]] void End();
// How many forms have a window at the moment.
int LoadedFormCount();
std::string Command();
float TwipsPerPixelX();
float TwipsPerPixelY();
float ScreenWidth();   // twips
float ScreenHeight();  // twips
// The colour a system colour (0x8000000n) stands for, or the colour itself, as a pixel value.
uint32_t ResolveColor(uint32_t oleColor);

}  // namespace vbt

namespace vbt {

// A timer control: its handler runs from the message loop once Interval ms have passed.
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  int32_t Interval = 0;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  virtual void Timer_Event() {}
  // Runs due timers' handlers; returns ms until the next one is due (-1 when none is enabled).
  static int32_t RunDue();

 private:
  bool enabled_ = false;
  uint64_t due_ = 0;
};

// Runs messages and timers until done() holds, or nothing can happen any longer.
template <typename Pred>
void RunUntil(Pred done) {
  auto& b = plat::Current();
  while (!done()) {
    DoEvents();
    if (done()) break;
    const int32_t next = Timer::RunDue();
    if (done()) break;
    if (!b.WaitForMessage(next)) {
      if (next < 0) break;
    }
  }
}

}  // namespace vbt
