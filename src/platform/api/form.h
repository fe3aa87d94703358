#pragma once
// The window toolkit: forms with their event handlers, loaded, shown and unloaded the way the
// system's toolkit does it. Sizes and positions of forms are in twips; the mouse handlers get
// their coordinates in the form's scale (twips, or pixels with ScaleMode 3).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/backend.h"

namespace vbt {

using plat::Hwnd;

enum class ScaleMode { kTwips = 1, kPixels = 3 };
enum class WindowState { kNormal = 0, kMinimized = 1, kMaximized = 2 };

class Form;

// A control drawn by the toolkit into its form's client area.
class Control {
 public:
  virtual ~Control() = default;
  // Position and size in the form's scale.
  float Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  void Move(float left, float top) { Left = left; Top = top; }
  virtual void Paint(plat::Image& target, const plat::Rect& px) = 0;
  virtual void SetFocus() {}
};

// A picture box: a rectangle in its back colour (its drawing surface comes with the dialog).
class PictureBox : public Control {
 public:
  uint32_t BackColor = 0x8000000F;
  uint32_t ForeColor = 0x80000012;
  int BorderStyle = 1;
  bool HasFocus = false;
  void Paint(plat::Image& target, const plat::Rect& px) override;
  void SetFocus() override { HasFocus = true; }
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

  void AddControl(Control* c) { controls_.push_back(c); }
  // Redraws the background and every control into the client image and shows it.
  void Refresh();

  // Event handlers, named as the system names them.
  virtual void Form_Load() {}
  virtual void Form_Unload(int16_t& cancel) { (void)cancel; }
  virtual void Form_KeyDown(int16_t& keyCode, int16_t& shift) { (void)keyCode; (void)shift; }
  virtual void Form_MouseDown(int16_t& button, int16_t& shift, float& x, float& y);
  virtual void Form_MouseMove(int16_t& button, int16_t& shift, float& x, float& y);
  virtual void Form_MouseUp(int16_t& button, int16_t& shift, float& x, float& y);

  // Non-client size of the border style, in pixels (both sides together).
  int32_t FrameWidthPx() const { return BorderStyle == 0 ? 0 : 6; }
  int32_t FrameHeightPx() const { return BorderStyle == 0 ? 0 : 25; }
  int32_t ClientWidthPx() const;
  int32_t ClientHeightPx() const;

  // plat::WindowEvents
  void OnKeyDown(int16_t keyCode, int16_t shift) override;
  void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnMouseMove(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void OnCloseRequest() override;
  void OnDestroyed() override;

 private:
  friend void Load(Form&);
  friend void Unload(Form&);
  void ApplyBounds();
  float ToScaleX(int32_t px) const;
  float ToScaleY(int32_t py) const;

  std::unique_ptr<plat::NativeWindow> native_;
  std::vector<Control*> controls_;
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
    b.DoEvents();
    if (done()) break;
    const int32_t next = Timer::RunDue();
    if (done()) break;
    if (!b.WaitForMessage(next)) {
      if (next < 0) break;
    }
  }
}

}  // namespace vbt
