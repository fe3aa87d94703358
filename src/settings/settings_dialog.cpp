/*
 * Shows the settings dialog, whose black panel plays an animation: a grid of 20 by 20 points that
 * waves, turns and changes colour. The constructor lays out the controls; Form_Load settles the
 * sizes and starts a timer, and Timer1_Timer then stays in a loop until CloseFlag is set. Unless a
 * frame is held, each pass runs waiting messages, turns SrcGrid into RotGrid, paints it on the
 * hidden Master, copies that to Display and moves the wave on. OK, the close box and the window's
 * loss share one routine that ends the program.
 */
#include "settings/settings_dialog.h"

#include <cmath>
#include <string>

#include "platform/api/calls.h"
#include "platform/api/gdi.h"
#include "platform/toolkit/message_box.h"
#include "resources/resources.h"
#include "runtime/convert.h"
#include "runtime/resume.h"
#include "velmora_version.h"

namespace settings {
namespace {

const char* const kFace = "ＭＳ Ｐゴシック";

plat::FontSpec DialogFont(bool underline) {
  return {kFace, 9.75f, underline, false};
}

// Words for a ShellExecuteA result of 32 or less. A code without words of its own is shown as its
// number.
std::string ShellFailure(intptr_t code) {
  switch (code) {
    case plat::SE_ERR_NOASSOC:
      return "no program is set up to open web addresses";
    case plat::SE_ERR_FNF:
      return "the program that opens it was not found";
    case plat::SE_ERR_ACCESSDENIED:
      return "the program that opens it may not be run";
    case 0:
    case plat::SE_ERR_OOM:
      return "not enough memory or resources";
    default:
      return "the shell failed (" + std::to_string(code) + ")";
  }
}

}  // namespace

Velmora_P::Velmora_P() {
  Caption = "Velmora Setting";
  OnePerSession = true;
  BorderStyle = 1;
  MinButton = true;
  ShowInTaskbar = false;
  CenterOnShow = true;
  Scale = vbt::ScaleMode::kPixels;
  BackColor = 0x00C0C0C0;
  Icons = {&resources::DialogIcon().image};
  // The layout is written in twips, but the controls are placed in whole pixels: at 15 twips a
  // pixel, 5775 becomes 385. The form's own Move stays in twips.
  const float tpp = vbt::TwipsPerPixelX(), tppY = vbt::TwipsPerPixelY();
  auto px = [&](float twips) { return std::round(twips / tpp); };
  auto py = [&](float twips) { return std::round(twips / tppY); };
  Move(0, 0, 6000 + 6 * tpp, 4860 + 25 * tppY);

  Pic_C.Move(0, 0, px(5775), py(4515));
  Pic_C.AutoRedraw = true;
  Pic_C.Scale = vbt::ScaleMode::kPixels;
  Pic_C.BackColor = 0x00C0C0C0;
  AddControl(&Pic_C);

  lbl.Caption = "by the Velmora developers   Ver." VELMORA_VERSION;
  lbl.Move(px(180), py(3780), px(2475), py(195));
  lbl.AutoSize = true;
  lbl.BackStyle = 0;
  lbl.ForeColor = 0x00000000;
  lbl.Font = DialogFont(false);
  AddControl(&lbl, &Pic_C);

  lbl_URL.Caption = kHomePage;
  lbl_URL.Move(px(180), py(4020), px(3210), py(195));
  lbl_URL.AutoSize = true;
  lbl_URL.BackStyle = 0;
  lbl_URL.ForeColor = 0x00000000;
  lbl_URL.Font = DialogFont(true);
  lbl_URL.MousePointer = 99;
  lbl_URL.MouseIcon = &resources::HandCursor();
  lbl_URL.Click = [this] { lbl_URL_Click(); };
  AddControl(&lbl_URL, &Pic_C);

  Cmd_OK.Caption = "OK";
  Cmd_OK.Move(px(4440), py(3780), px(1095), py(315));
  Cmd_OK.Font = DialogFont(false);
  Cmd_OK.MousePointer = 99;
  Cmd_OK.MouseIcon = &resources::HandCursor();
  Cmd_OK.Click = [this] { Cmd_OK_Click(); };
  AddControl(&Cmd_OK, &Pic_C);

  Display.Move(px(240), py(240), px(5340), py(3480));
  Display.BackColor = 0x00000000;
  Display.Scale = vbt::ScaleMode::kPixels;
  AddControl(&Display);

  // The hidden canvas: quads are drawn here and reach Display as one finished picture, so a
  // half-painted frame is not seen.
  Master.Move(px(7080), py(120), px(1440), py(1260));
  Master.Visible = false;
  Master.AutoRedraw = true;
  Master.Scale = vbt::ScaleMode::kPixels;
  Master.BackColor = 0x00000000;
  Master.ForeColor = 0x00000000;
  Master.FillStyle = 0;
  Master.FillColor = 0x00C0FFC0;
  AddControl(&Master);

  // Holds the background tile. TileBackground takes the tile's size from this box, so the box has
  // to fit its picture.
  Pic_Mbl.Move(px(60), py(4920), px(5910), py(360));
  Pic_Mbl.Visible = false;
  Pic_Mbl.AutoRedraw = true;
  Pic_Mbl.AutoSize = true;
  Pic_Mbl.BorderStyle = 0;
  Pic_Mbl.Scale = vbt::ScaleMode::kPixels;
  AddControl(&Pic_Mbl);
  Pic_Mbl.SetPicture(&resources::BackgroundTile());

  Timer1.Interval = 1;
  lbl.Fit();
  lbl_URL.Fit();
}

// Each step has its own Try, so one that fails does not keep the later ones from running. The
// timer comes last because BeginAnimation reads the sizes set here.
void Velmora_P::Form_Load() {
  vb::Try([&] {
    // Shrinks the form to the panel plus 6 pixels across and 25 down, turned back into twips. At
    // 15 twips a pixel that is (385 + 6) * 15 = 5865 wide.
    SetWidth(vb::CheckSingle((Pic_C.Width + 6) * static_cast<double>(vbt::TwipsPerPixelX())));
  });
  vb::Try([&] {
    SetHeight(vb::CheckSingle((Pic_C.Height + 25) * static_cast<double>(vbt::TwipsPerPixelY())));
  });
  vb::Try([&] { TileBackground(Pic_C); });
  // The canvas must match the panel: the grid's centre and the size of each copy are both taken
  // from Master.
  vb::Try([&] {
    Master.Width = Display.Width;
    Master.Height = Display.Height;
  });
  vb::Try([&] { Timer1.SetEnabled(true); });
}

// Lays tiles down one column, then starts the next to the right. The edge is tested after the
// copy, so the last tile of a column may fall wholly outside: with tiles 100 high and a target 301
// high, copies are made at 0, 100, 200, 300 and 400. A failed copy is skipped and the loop still
// moves on.
void Velmora_P::TileBackground(vbt::PictureBox& target) {
  const double tileW = Pic_Mbl.Width, tileH = Pic_Mbl.Height;
  // A tile without area would never move the loop on.
  if (!(tileW > 0 && tileH > 0)) return;
  double x = 0, y = 0;
  for (;;) {
    vb::Try([&] {
      gdi32::BitBlt(target.hDC(), vb::CLng(x), vb::CLng(y), vb::CLng(tileW), vb::CLng(tileH),
                    Pic_Mbl.hDC(), 0, 0, plat::SRCCOPY);
    });
    if (y > target.Height) {
      if (x > target.Width) break;
      x = x + tileW;
      y = 0;
    } else {
      y = y + tileH;
    }
  }
}

void Velmora_P::OnCloseRequest() {
  // The close box ends the program as OK does; the animation watches only CloseFlag.
  Cmd_OK_Click();
}

void Velmora_P::OnDestroyed() {
  // Destroyed by another client: without its window the animation would run on unseen, holding
  // the display's one dialog, so the program ends as the close box ends it.
  vbt::Form::OnDestroyed();
  Cmd_OK_Click();
}

void Velmora_P::Cmd_OK_Click() {
  // Set before the unload, so that the animation loop, which may be waiting in DoEvents beneath
  // this call, finds it when control returns there.
  CloseFlag = vb::kTrue;
  vbt::Unload(*this);
  vbt::End();
}

void Velmora_P::lbl_URL_Click() {
  intptr_t opened = 0;
  std::string why;
  if (!vb::Try([&] {
        opened = shell32::ShellExecuteA(hWnd(), "open", lbl_URL.Caption.c_str(), "", "",
                                        plat::SW_SHOWNORMAL);
      })) {
    why = "the shell could not be asked";
  }
  // The shell's contract: more than 32 is success. Otherwise the user, who clicked and saw
  // nothing happen, is told why.
  if (opened > 32) return;
  // If the call itself failed, opened is still 0, which ShellFailure would word as a lack of
  // memory; the reason already set prevents that.
  if (why.empty()) why = ShellFailure(opened);
  vbt::ShowMessageOrPrint("Velmora", "Cannot open " + lbl_URL.Caption + ": " + why + ".");
}

// Adds the steps, in degrees, to the running angles and turns a fresh copy of SrcGrid by the
// totals. Starting from the unturned grid each time keeps rounding errors from building up from
// frame to frame.
void Velmora_P::RotateGrid(const double& stepX, const double& stepZ, const double& stepY) {
  for (int a = 1; a <= 20; ++a) {
    for (int b = 1; b <= 20; ++b) RotGrid(a, b) = SrcGrid(a, b);
  }
  AngleX = AngleX + stepX;
  AngleZ = AngleZ + stepZ;
  AngleY = AngleY + stepY;
  const double ra = AngleX * 3.141592653589 / 180;
  const double rb = AngleZ * 3.141592653589 / 180;
  const double rc = AngleY * 3.141592653589 / 180;
  for (int a = 1; a <= 20; ++a) {
    for (int b = 1; b <= 20; ++b) {
      const GridPoint p = RotGrid(a, b);
      // Three turns in a fixed order, about x, then z, then y, each fed by the rounded result of
      // the one before. Another order would give another picture.
      const int32_t y1 = vb::CLng(p.y * std::cos(ra) - p.z * std::sin(ra));
      const int32_t z1 = vb::CLng(p.y * std::sin(ra) + p.z * std::cos(ra));
      const int32_t x2 = vb::CLng(p.x * std::cos(rb) - y1 * std::sin(rb));
      const int32_t y2 = vb::CLng(p.x * std::sin(rb) + y1 * std::cos(rb));
      const int32_t x3 = vb::CLng(x2 * std::cos(rc) - z1 * std::sin(rc));
      const int32_t z3 = vb::CLng(x2 * std::sin(rc) + z1 * std::cos(rc));
      RotGrid(a, b) = {x3, y2, z3};
    }
  }
}

// The corners must go round the quad's edge in turn; crossing over would fill a bow tie. The
// colour is set first because Polygon fills with what Master's context holds.
void Velmora_P::FillQuad(const int32_t& x1, const int32_t& y1, const int32_t& x2, const int32_t& y2,
                         const int32_t& x3, const int32_t& y3, const int32_t& x4, const int32_t& y4,
                         const int32_t& colour) {
  Master.FillColor = static_cast<uint32_t>(colour);
  QuadPoints[0] = {x1, y1};
  QuadPoints[1] = {x2, y2};
  QuadPoints[2] = {x3, y3};
  QuadPoints[3] = {x4, y4};
  gdi32::Polygon(Master.hDC(), QuadPoints, 4);
}

void Velmora_P::Timer1_Timer() {
  BeginAnimation();
  for (;;) {
    vbt::DoEvents();
    // Counts painted frames: with a hold of 3, three are painted and the loop then only answers
    // messages. The short sleep keeps it from spinning.
    if (hold_ && painted_ >= *hold_) {
      // Held still for a test: the panel keeps its frame, the dialog still answers.
      kernel32::Sleep(10);
    } else {
      AnimationFrame();
    }
    if (vb::IsTrue(CloseFlag)) return;
  }
}

void Velmora_P::BeginAnimation() {
  // Off before any message is run, so another tick cannot start a second loop inside this one.
  // CloseFlag is likewise cleared before the first DoEvents, so a close handled there still
  // counts.
  Timer1.SetEnabled(false);
  CloseFlag = vb::kFalse;
  ColorGain = 512;
  GainRising = vb::kFalse;
  CenterX = static_cast<int16_t>(vb::CLng(Master.Width) / 2);
  CenterY = static_cast<int16_t>(vb::CLng(Master.Height) / 2);
  StartRed = 255, StartGreen = 255, StartBlue = 0;
  EndRed = 255, EndGreen = 0, EndBlue = 0;
  Display.SetAutoRedraw(true);
  for (int i = -9; i <= 10; ++i) {
    for (int j = -9; j <= 10; ++j) {
      // Indices run from 1 to 20 for i and j from -9 to 10. The starting x depends on i alone: i =
      // 1 gives floor(67.3) = 67, while i = -1 gives floor(-67.3) = -68.
      SrcGrid(i + 10, j + 10) = {
          static_cast<int32_t>(std::floor(80 * std::sin(static_cast<double>(i)))), 15 * i, 15 * j};
    }
  }

  // The first frame: the cleared panel and the edges of the unrotated grid, drawn in the colour
  // Blend holds before any quad is painted (0: black on black, so the frame shows black).
  Master.Cls();
  const int32_t wire = vb::CLng(Blend);
  for (int b = 1; b <= 20; ++b) {
    for (int a = 1; a <= 19; ++a) {
      const GridPoint p = SrcGrid(a, b), q = SrcGrid(a + 1, b);
      Master.Line(p.x + CenterX, p.y + CenterY, q.x + CenterX, q.y + CenterY,
                  static_cast<uint32_t>(wire));
    }
  }
  for (int a = 1; a <= 20; ++a) {
    for (int b = 1; b <= 19; ++b) {
      const GridPoint p = SrcGrid(a, b), q = SrcGrid(a, b + 1);
      Master.Line(p.x + CenterX, p.y + CenterY, q.x + CenterX, q.y + CenterY,
                  static_cast<uint32_t>(wire));
    }
  }
  gdi32::BitBlt(Display.hDC(), 0, 0, vb::CLng(Master.Width), vb::CLng(Master.Height), Master.hDC(),
                0, 0, plat::SRCCOPY);
  vbt::DoEvents();
  Display.SetAutoRedraw(false);
  WavePhase = 0;
}

void Velmora_P::AnimationFrame() {
  TurnGrid();
  PaintFrame();
  StepWave();
}

void Velmora_P::TurnGrid() {
  // The x step swings between -8 and 8 degrees, so that turn reverses; the z step lies between 0
  // and 2 and never goes back.
  RotateGrid(8 * std::sin(WavePhase / 4), std::sin(WavePhase) + 1, 1);
}

// Blends from the start colour towards the end colour along a, reaching the end exactly at a = 19.
// With the opening colours, a = 1 gives green 255 - 255/19, rounded to 242, so the result is 255 +
// 256 * 242 = 62207. Red is the low byte.
int32_t Velmora_P::QuadColour(int a) const {
  const double blend = vb::MulInt(10, static_cast<int16_t>(a)) / 190.0;
  const int16_t red = vb::CInt(StartRed + blend * (EndRed - StartRed));
  const int16_t green = vb::CInt(StartGreen + blend * (EndGreen - StartGreen));
  const int16_t blue = vb::CInt(StartBlue + blend * (EndBlue - StartBlue));
  // StepWave's colours can reach twice the gain, 1024 at most, so each part is capped before it
  // could spill into the next byte. They don't fall below 0.
  auto component = [](int16_t c) { return c > 255 ? 255 : static_cast<int32_t>(c); };
  return component(red) + 256 * component(green) + 65536 * component(blue);
}

void Velmora_P::PaintFrame() {
  // Undoes the y step of the turn just made, so after the first frame the grid is always seen at
  // 60 + 1 = 61 degrees about y.
  AngleY = 60;
  Master.Cls();
  for (int b = 1; b <= 19; ++b) {
    for (int a = 1; a <= 19; ++a) {
      Blend = vb::MulInt(10, static_cast<int16_t>(a)) / 190.0;
      const int32_t colour = QuadColour(a);
      // Neighbouring points taken round the cell, as FillQuad needs. Nothing is sorted by depth:
      // where quads overlap, the one painted later covers the other.
      const GridPoint p1 = RotGrid(a, b), p2 = RotGrid(a + 1, b), p3 = RotGrid(a + 1, b + 1),
                      p4 = RotGrid(a, b + 1);
      FillQuad(p1.x + CenterX, p1.y + CenterY, p2.x + CenterX, p2.y + CenterY, p3.x + CenterX,
               p3.y + CenterY, p4.x + CenterX, p4.y + CenterY, colour);
    }
  }
  // Without a native window nothing is reported, and the frame is not counted towards a hold.
  if (plat::NativeWindow* shown = Native()) {
    plat::ReportPicture(shown->Client().width, shown->Client().height);
    shown->LabelFrame(++painted_);
  }
  gdi32::BitBlt(Display.hDC(), 0, 0, vb::CLng(Master.Width), vb::CLng(Master.Height), Master.hDC(),
                0, 0, plat::SRCCOPY);
}

void Velmora_P::StepWave() {
  WavePhase = WavePhase + 0.5;
  const double g = ColorGain;
  StartRed = g + g * std::sin(WavePhase / 6);
  StartGreen = 0;
  StartBlue = g + g * std::cos(WavePhase / 4);
  EndRed = g + g * std::sin(WavePhase / 2);
  EndGreen = g + g * std::cos(WavePhase / 2);
  EndBlue = 0;
  for (int i = -9; i <= 10; ++i) {
    for (int j = -9; j <= 10; ++j) {
      GridPoint& p = SrcGrid(i + 10, j + 10);
      // The distance is read before x is overwritten, so the last frame's wave height feeds into
      // this one's.
      const double d = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                 static_cast<double>(p.z) * p.z) /
                       20;
      p.x = vb::CLng(30 * std::sin(WavePhase + d));
      p.y = 15 * i;
      p.z = 15 * j;
    }
  }
  // The gain drifts between 512 and 64 by 0.1 a frame, about 4480 frames each way, and is set to
  // the limit it passes before turning.
  if (!vb::IsTrue(GainRising)) {
    ColorGain = vb::CheckSingle(static_cast<double>(ColorGain) - 0.1);
    if (ColorGain < 64) {
      GainRising = vb::kTrue;
      ColorGain = 64;
    }
  } else {
    ColorGain = vb::CheckSingle(static_cast<double>(ColorGain) + 0.1);
    if (ColorGain > 512) {
      GainRising = vb::kFalse;
      ColorGain = 512;
    }
  }
  // Paces the animation at no more than about 20 frames a second.
  kernel32::Sleep(50);
}

}  // namespace settings
