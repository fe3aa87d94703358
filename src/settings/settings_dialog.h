#pragma once
// The settings dialog: a tiled background, a black panel with a software-drawn wave, a credit
// line, the home-page link and OK. There is nothing to set.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/frame_report.h"
#include "platform/toolkit/form.h"
#include "runtime/error.h"
#include "runtime/truth.h"

namespace settings {

struct GridPoint {
  int32_t x = 0, y = 0, z = 0;
};

// 20 x 20 points addressed (a, b) from 1 to 20, every access checked.
class Grid {
 public:
  GridPoint& operator()(int a, int b) {
    if (a < 1 || a > 20 || b < 1 || b > 20) vb::Raise(vb::kSubscriptOutOfRange);
    return points_[static_cast<size_t>((a - 1) * 20 + (b - 1))];
  }
  const GridPoint& operator()(int a, int b) const { return const_cast<Grid&>(*this)(a, b); }

 private:
  std::array<GridPoint, 400> points_{};
};

class Velmora_P : public vbt::Form {
 public:
  Velmora_P();

  void Form_Load() override;
  void OnCloseRequest() override;
  void OnDestroyed() override;
  void TileBackground(vbt::PictureBox& target);
  void Cmd_OK_Click();
  void lbl_URL_Click();
  // The timer's first tick runs the whole animation: BeginAnimation, then the pump and one
  // AnimationFrame after another until CloseFlag is set.
  void Timer1_Timer();
  // The animation's start (first frame shown) and one frame of its loop, after the pump. A
  // window that shows the same animation differently, or looks at it frame by frame
  // (support/dialog_recorder.h), runs the frame's stages its own way.
  void BeginAnimation();
  virtual void AnimationFrame();
  // The frame's stages, in order, for whoever looks at the state between them: the grid turned
  // by this frame's steps; the quads painted and copied onto the panel; the phase, colours,
  // grid and gain of the next frame, and the pause.
  void TurnGrid();
  void PaintFrame();
  void StepWave();
  // The colour of the quads in column a (1 to 19) of the frame being drawn.
  int32_t QuadColour(int a) const;
  void RotateGrid(const double& stepX, const double& stepZ, const double& stepY);
  void FillQuad(const int32_t& x1, const int32_t& y1, const int32_t& x2, const int32_t& y2,
                const int32_t& x3, const int32_t& y3, const int32_t& x4, const int32_t& y4,
                const int32_t& colour);

  vbt::PictureBox Pic_C, Display, Master, Pic_Mbl;
  vbt::CommandButton Cmd_OK;
  vbt::Label lbl_URL, lbl;
  class AnimationTimer : public vbt::Timer {
   public:
    explicit AnimationTimer(Velmora_P& owner) : owner_(owner) {}
    void Timer_Event() override { owner_.Timer1_Timer(); }

   private:
    Velmora_P& owner_;
  } Timer1{*this};

  vb::Bool CloseFlag = vb::kFalse;
  Grid SrcGrid, RotGrid;
  double AngleX = 0, AngleZ = 0, AngleY = 0;
  int16_t CenterX = 0, CenterY = 0;
  double WavePhase = 0;
  double StartRed = 0, StartGreen = 0, StartBlue = 0, EndRed = 0, EndGreen = 0, EndBlue = 0;
  double Blend = 0;
  float ColorGain = 0;
  vb::Bool GainRising = vb::kFalse;
  plat::Point QuadPoints[4];

  static constexpr const char* kHomePage = "https://velmora.example.org/";

 private:
  // For a test comparing what a display shows (frame_report.h): the frames painted, and the one
  // to stay at.
  int32_t painted_ = 0;
  std::optional<int32_t> hold_ = plat::HoldFrame();
};

}  // namespace settings
