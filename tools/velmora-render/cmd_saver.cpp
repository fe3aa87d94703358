// velmora-render frames, sweep, scene and bench: the saver window on a headless screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "platform/linux/png.h"
#include "progress.h"
#include "runtime/random.h"
#include "saver/scene.h"
#include "support/saver_session.h"

namespace render {
namespace {

// --light: the three draws as given; --seed reaches the scene on its start-up (CmdFrames).
void ApplyLight(const FramesOptions& o) {
  vb::ScriptRnd(o.light ? std::vector<float>(o.light->begin(), o.light->end())
                        : std::vector<float>{});
}

// Nine significant digits are enough to read a float back to exactly the same value, so two dumps
// can be compared as text.
void PrintFloats(const char* name, const float* v, int n) {
  std::printf("%s", name);
  for (int i = 0; i < n; ++i) std::printf(" %.9g", v[i]);
  std::printf("\n");
}

void PrintColor(const std::string& name, const dx7::D3DCOLORVALUE& c) {
  const float v[4] = {c.r, c.g, c.b, c.a};
  PrintFloats(name.c_str(), v, 4);
}

void PrintVector(const std::string& name, const dx7::D3DVECTOR& c) {
  const float v[3] = {c.x, c.y, c.z};
  PrintFloats(name.c_str(), v, 3);
}

}  // namespace

// Runs passes 1 to o.last and saves those from o.first on. Earlier passes are still drawn, because
// the frame number advances pass by pass: with 3-5, five passes run and three files are written.
// The scripted draws are set before the session exists, so they are in place when the scene
// starts.
int CmdFrames(const FramesOptions& o) {
  ApplyLight(o);
  support::SaverSession s(o.width, o.height, o.seed);
  s.stopAfter = o.last;
  std::string failed;
  Progress progress("frames", o.last - o.first + 1);
  s.onCopied = [&](saver::Velmora_S& f) {
    // The test on failed keeps the first path that could not be written and prevents further
    // writes after it.
    if (f.Scene().FrameNo < o.first || f.Scene().FrameNo > o.last || !failed.empty()) return;
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06d.png", f.Scene().FrameNo);
    if (!lnx::WritePng(o.out + name, s.h.Capture())) {
      // No point drawing the rest: this pass is the last.
      failed = o.out + name;
      // Lowering the limit to the current frame ends the run through the session's normal stop
      // rather than by leaving the hook with an exception.
      s.stopAfter = f.Scene().FrameNo;
      return;
    }
    // Counts saved frames, not passes: with 3-5, frame 3 is step 1 of 3 and frame 5 is step 3.
    progress.Step(f.Scene().FrameNo - o.first + 1);
  };
  s.Run();
  if (!failed.empty()) {
    std::fprintf(stderr, "velmora-render frames: cannot write %s\n", failed.c_str());
    return 1;
  }
  return 0;
}

// Prints one record for each pass. The picture is never saved, so a 64x48 screen is enough and
// keeps the drawing cheap.
int CmdSweep(const SweepOptions& o) {
  support::SaverSession s(64, 48);
  s.stopAfter = o.passes;
  Progress progress("sweep", o.passes, true);
  // The hook runs after the sweep update, so a record holds the values the pass leaves behind for
  // the next one, not those its own mesh was built with.
  s.onPassEnd = [&](saver::Velmora_S& f) {
    // The height is a double and gets 17 digits, enough to restore it exactly. The frequency is
    // narrowed to float first, so its 9 digits describe the float value.
    std::printf("pass %d %.9g %.17g %.9g\n", f.Scene().FrameNo, f.Scene().WaveStep,
                f.Scene().WaveHeight.value(), static_cast<float>(f.Scene().WaveFreq.value()));
    progress.Step(f.Scene().FrameNo);
  };
  s.Run();
  return 0;
}

// Dumps the scene as set-up leaves it, before the frame loop has run. Each line starts with a
// field's name, so two dumps can be compared line by line.
int CmdScene(const SceneOptions& o) {
  support::SaverSession s(o.width, o.height);
  s.SetUpOnly();
  const saver::SceneState& scene = s.form->Scene();
  std::printf("SurfDesc.flags %u\nSurfDesc.caps %u\nSurfDesc.width %u\nSurfDesc.height %u\n",
              scene.SurfDesc.dwFlags, scene.SurfDesc.ddsCaps.dwCaps, scene.SurfDesc.dwWidth,
              scene.SurfDesc.dwHeight);
  std::printf("WindowRect %d %d %d %d\n", scene.WindowRect.left, scene.WindowRect.top,
              scene.WindowRect.right, scene.WindowRect.bottom);
  std::printf("SrcRect %d %d %d %d\n", scene.SrcRect.left, scene.SrcRect.top, scene.SrcRect.right,
              scene.SrcRect.bottom);
  std::printf("Viewport %d %d %d %d %.9g %.9g\n", scene.Viewport.dwX, scene.Viewport.dwY,
              scene.Viewport.dwWidth, scene.Viewport.dwHeight, scene.Viewport.dvMinZ,
              scene.Viewport.dvMaxZ);
  std::printf("ClearRect(0) %d %d %d %d\n", scene.ClearRect[0].x1, scene.ClearRect[0].y1,
              scene.ClearRect[0].x2, scene.ClearRect[0].y2);
  // Without a device these three lines are left out, so a reader of the dump can't count on them
  // being there.
  if (scene.Device) {
    std::printf("CULLMODE %d\nFILLMODE %d\nSHADEMODE %d\n",
                scene.Device->GetRenderState(dx7::D3DRENDERSTATE_CULLMODE),
                scene.Device->GetRenderState(dx7::D3DRENDERSTATE_FILLMODE),
                scene.Device->GetRenderState(dx7::D3DRENDERSTATE_SHADEMODE));
  }
  PrintColor("Material.diffuse", scene.Material.diffuse);
  PrintColor("Material.ambient", scene.Material.ambient);
  PrintColor("Material.specular", scene.Material.specular);
  PrintColor("Material.emissive", scene.Material.emissive);
  std::printf("Material.power %.9g\n", scene.Material.power);
  PrintFloats("matWorld", scene.matWorld.m(), 16);
  PrintFloats("matView", scene.matView.m(), 16);
  PrintFloats("matProj", scene.matProj.m(), 16);
  // An array that was never dimensioned gives -1, so the loop runs zero times and UBound is not
  // asked for a bound that doesn't exist.
  const int32_t upper = scene.LightList.Dimensioned() ? scene.LightList.UBound() : -1;
  for (int32_t i = 0; i <= upper; ++i) {
    const saver::LightEntry& e = scene.LightList(i);
    const std::string p = "LightList(" + std::to_string(i) + ").";
    std::printf("%sname %s\n%stype %d\n", p.c_str(), e.name.c_str(), p.c_str(), e.light.dltType);
    PrintColor(p + "diffuse", e.light.dcvDiffuse);
    PrintColor(p + "specular", e.light.dcvSpecular);
    PrintColor(p + "ambient", e.light.dcvAmbient);
    PrintVector(p + "position", e.light.dvPosition);
    PrintVector(p + "direction", e.light.dvDirection);
    std::printf(
        "%srange %.9g\n%sfalloff %.9g\n%sattenuation0 %.9g\n%sattenuation1 %.9g\n"
        "%sattenuation2 %.9g\n%stheta %.9g\n%sphi %.9g\n",
        p.c_str(), e.light.dvRange, p.c_str(), e.light.dvFalloff, p.c_str(), e.light.dvAttenuation0,
        p.c_str(), e.light.dvAttenuation1, p.c_str(), e.light.dvAttenuation2, p.c_str(),
        e.light.dvTheta, p.c_str(), e.light.dvPhi);
    // A missing device counts as light off, so this line is printed for every entry in the list.
    std::printf("%senabled %d\n", p.c_str(),
                scene.Device && scene.Device->GetLightEnable(i) ? 1 : 0);
  }
  return 0;
}

// Measures how long this machine takes to fill and copy one picture of 4 bytes a pixel, as a
// yardstick for the bench ratio. At 1920x1080 that is 8,294,400 bytes in each of the two buffers.
double TouchMicroseconds(int32_t w, int32_t h) {
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  // Filling both buffers here touches their memory before the clock starts, so the first sample
  // doesn't pay for mapping the pages.
  std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
  std::vector<double> samples;
  for (int i = 0; i < 21; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memset(a.data(), i, bytes);
    std::memcpy(b.data(), a.data(), bytes);
    const auto t1 = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    // Each round writes a different value, 0 to 20, so the byte read here matches only if this
    // round's copy really took place.
    if (b[bytes / 2] != static_cast<unsigned char>(i)) std::abort();  // keeps the copy alive
  }
  std::sort(samples.begin(), samples.end());
  // Index 10 of the 21 sorted samples is the median, which a few rounds interrupted by other work
  // hardly move.
  return samples[samples.size() / 2];
}

// Times whole passes first, then mesh, draw and present separately on the same window. The draws
// are scripted before set-up so that runs can be compared, and the yardstick is taken before the
// session takes up memory and caches.
int CmdBench(const BenchOptions& o) {
  const int32_t w = o.width, h = o.height, passes = o.passes;
  vb::ScriptRnd({0.5f, 0.5f, 0.5f});
  const double touch = TouchMicroseconds(w, h);
  support::SaverSession s(w, h);
  s.SetUpOnly();
  saver::Velmora_S& f = *s.form;
  // The whole pass as the frame loop runs it, then its main stages each on their own. With an
  // idle pause before each, as the saver sleeps between frames, a pass starts with what the
  // pause left of the caches; only the pass itself is timed.
  auto mean = [&](auto&& step) {
    // One pair of clock reads spans all the passes, so reading the clock adds almost nothing to
    // the mean. The division needs at least one pass.
    if (o.idleMs == 0) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int32_t i = 0; i < passes; ++i) step();
      const auto t1 = std::chrono::steady_clock::now();
      return std::chrono::duration<double, std::micro>(t1 - t0).count() / passes;
    }
    double total = 0;
    for (int32_t i = 0; i < passes; ++i) {
      // The sleep ends before t0 is read, so the pause stays out of the total.
      std::this_thread::sleep_for(std::chrono::milliseconds(o.idleMs));
      const auto t0 = std::chrono::steady_clock::now();
      step();
      const auto t1 = std::chrono::steady_clock::now();
      total += std::chrono::duration<double, std::micro>(t1 - t0).count();
    }
    return total / passes;
  };
  // The whole passes are the long part; the progress line counts them.
  Progress progress("bench", passes);
  int32_t done = 0;
  // The progress step falls inside the timed span, but it redraws only when the whole percentage
  // changes: with 300 passes, about every third one.
  const double pass = mean([&] { f.RenderPass(), progress.Step(++done); });
  const double mesh = mean([&] { f.BuildFrame(); });
  const double draw = mean([&] { f.DrawFrame(); });
  const double present = mean([&] { f.PresentFrame(); });
  // Ends the progress line before the result is printed, so the two don't share a line on a
  // terminal.
  progress.Finish();
  // Times are means in microseconds: a pass of 4000 gives fps=250.0, and with a touch of 1000 the
  // ratio is 4.000.
  std::printf(
      "size=%dx%d passes=%d fps=%.1f mesh_us=%.1f draw_us=%.1f present_us=%.1f touch_us=%.1f "
      "ratio=%.3f idle_ms=%d\n",
      w, h, passes, 1e6 / pass, mesh, draw, present, touch, pass / touch, o.idleMs);
  return 0;
}

}  // namespace render
