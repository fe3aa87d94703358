#pragma once
// What a test observes of the saver on a real display, asked for through the environment and
// costing nothing when not: a report of which frame each window shows, and a frame to hold.
//
//   VELMORA_FRAME_REPORT=PATH  ("%p" in it: the process id) a line "frame N ID X Y W H" is
//                              appended to PATH each time a
//                              window starts showing a frame it did not show before: window ID
//                              (the backend's name for it) shows frame N, the part at X,Y of
//                              size W x H of the saver's picture; written once the frame is on
//                              the display. "light R G B" names the light's three draws,
//                              "pace HZ FPS" the display's refresh and the frame rate,
//                              "picture W H" the size of the picture the frames are parts of,
//                              and what a window shows over the picture (the lock screen's
//                              prompt, e.g. "indicators ID caps=1 layout=German").
//                              "prompt TEXT" is what the locker's prompt says (ReportText).
//                              "blank ID" a window that shows black instead.
//   VELMORA_HOLD_FRAME=N       the saver draws frames up to N, then keeps showing frame N while
//                              it goes on reading input.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/types.h"

namespace plat {

// Reads both variables, once, at the start of each program's main. Returns what is wrong (a
// report that cannot be opened, a hold that is no frame number), or an empty string.
std::string StartFrameReport();
// Whether a report is being written: a backend does the extra work of knowing when a frame
// reached the display only then.
bool FrameReportOn();
// The frame to hold at, when one was asked for.
std::optional<int32_t> HoldFrame();

// The saver's picture is w x h pixels: written when it changes ("picture W H"), and every window
// then reports its frame anew, drawn at that size.
void ReportPicture(int32_t w, int32_t h);
// Counts the pictures' sizes: a frame drawn before the latest "picture" line is not reported.
uint32_t PictureGeneration();
// Window `id` now shows frame `frame` (1 or more), the part `part` of the picture drawn in
// generation `generation`. Only a change is written.
void ReportFrameShown(const std::string& id, int32_t frame, const Rect& part, uint32_t generation);
// Window `id` shows no frame of the picture but black (a lock screen whose picture cannot be
// had): "blank ID", and its next frame is reported anew.
void ReportBlankShown(const std::string& id);
// The light's three draws, as `velmora-render frames --light` takes them.
void ReportLight(float r, float g, float b);
// The display's refresh rate as the backend learnt it (0: not known) and the frames a second
// paced to it.
void ReportPacing(double refreshHz, double framesPerSecond);

// What window `id` shows over the picture (the lock screen's prompt), once it is on the
// display: lines "KIND WHAT", each written as "KIND ID WHAT" when that kind's line for the
// window changed since it was last written.
void ReportOverlayShown(const std::string& id, const std::string& lines);

// A text the program shows changed: "WHAT TEXT" (just "WHAT" when it shows none), written when
// it differs from the last one reported for WHAT. The locker's prompt reports its line as
// "prompt"; never anything typed.
void ReportText(const std::string& what, const std::string& text);

// Ends the report: forgets what was shown and closes the file (tests that start again).
void StopFrameReport();

}  // namespace plat
