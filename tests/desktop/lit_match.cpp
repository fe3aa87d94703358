// Which of the saver's frames a screenshot shows: the lit pixels (the light's colour is random)
// of each shot against those of the frame's part at the shot's X,Y, as the headless backend
// draws them.
//   lit_match find WxH LAST SHOT.png X Y... [-- SHOT.png X Y...]...
//                                draws the saver's frames 1 to LAST of a WxH screen and looks
//                                for a group of shots (a hold: the saver stopped while they
//                                were taken) that all show one frame or two in a row; prints
//                                that group's frame numbers (status 0), or what each group's
//                                shots show, exactly or nearest (status 1); 2 on an error
//   lit_match count SHOT.png RRGGBB  how many pixels have that colour
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/api/descriptors.h"
#include "platform/linux/png.h"
#include "support/saver_session.h"

namespace {

// How many of the shot's pixels differ in being lit from the frame's at x0,y0; counting stops
// once it reaches limit (when limit >= 0).
long Differing(const plat::Image& shot, const plat::Image& frame, int x0, int y0, long limit) {
  long differ = 0;
  for (int y = 0; y < shot.height && (limit < 0 || differ < limit); ++y) {
    const int fy = y0 + y;
    const bool rowIn = fy >= 0 && fy < frame.height;
    const uint32_t* s = shot.Row(y);
    const uint32_t* f = rowIn ? frame.Row(fy) : nullptr;
    for (int x = 0; x < shot.width; ++x) {
      const int fx = x0 + x;
      const bool in = rowIn && fx >= 0 && fx < frame.width;
      differ += (s[x] != 0) != (in && (f[fx] & 0xFFFFFF) != 0);
    }
  }
  return differ;
}

// The screen as the session shows it: the saver's window alone where it covers the screen, as
// it does, rather than a copy of it each frame.
const plat::Image& ScreenOf(headless::Headless& h, plat::Image& scratch) {
  const std::vector<headless::HeadlessWindow*> windows = h.OurWindows();
  if (windows.size() == 1 && windows[0]->Visible()) {
    const plat::Point o = windows[0]->ClientOrigin();
    const plat::Image& client = windows[0]->Client();
    if (o.x == 0 && o.y == 0 && client.width == h.screen.widthPx &&
        client.height == h.screen.heightPx)
      return client;
  }
  scratch = h.Capture();
  return scratch;
}

struct Shot {
  plat::Image image;
  int x = 0, y = 0;
  size_t group = 0;
  bool matchedLast = false, matchedNow = false;  // exactly the frame before, this frame
  int first = 0;                                 // the first frame it is exactly; 0: none yet
  int nearest = 0;
  long fewest = -1;
};

// Drawing the frames here rather than reading velmora-render's pictures: encoding and decoding
// whole-screen pictures cost far more than drawing them, minutes in a sanitizer build.
int Find(int argc, char** argv) {
  const auto bad = [] {
    std::fputs("lit_match find: WxH, LAST >= 1 and groups of SHOT.png X Y are needed\n", stderr);
    return 2;
  };
  int width = 0, height = 0;
  if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return bad();
  const int last = std::atoi(argv[3]);
  if (last < 1) return bad();
  std::vector<Shot> shots;
  size_t groups = 1;
  for (int i = 4; i < argc;) {
    if (std::string(argv[i]) == "--") {
      ++groups, ++i;
      continue;
    }
    if (i + 2 >= argc) return bad();
    Shot shot;
    if (!lnx::ReadPng(argv[i], shot.image)) {
      std::fprintf(stderr, "lit_match: cannot read %s\n", argv[i]);
      return 2;
    }
    shot.x = std::atoi(argv[i + 1]), shot.y = std::atoi(argv[i + 2]), shot.group = groups - 1;
    shots.push_back(std::move(shot));
    i += 3;
  }
  if (shots.empty()) return bad();
  std::vector<bool> hasShots(groups, false);
  for (const Shot& s : shots) hasShots[s.group] = true;
  if (std::find(hasShots.begin(), hasShots.end(), false) != hasShots.end()) return bad();

  support::SaverSession session(width, height);
  session.stopAfter = last;
  size_t found = groups;  // the group that shows one frame or two in a row
  int foundAt = 0;
  session.onCopied = [&](saver::Velmora_S& f) {
    const int no = f.scene.FrameNo;
    if (no < 1 || no > last || found < groups) return;
    plat::Image scratch;
    const plat::Image& frame = ScreenOf(session.h, scratch);
    for (Shot& s : shots) {
      s.matchedLast = s.matchedNow;
      // Counting stops past the nearest so far, but a frame that differs never counts as 0.
      const long limit = s.fewest < 0 ? -1 : std::max(s.fewest, 1L);
      const long differ = Differing(s.image, frame, s.x, s.y, limit);
      s.matchedNow = differ == 0;
      if (s.fewest < 0 || differ < s.fewest) s.fewest = differ, s.nearest = no;
      if (s.matchedNow && s.first == 0) s.first = no;
    }
    for (size_t g = 0; g < groups && found == groups; ++g) {
      bool all = true;
      for (const Shot& s : shots) all = all && (s.group != g || s.matchedLast || s.matchedNow);
      if (all) found = g, foundAt = no;
    }
    if (found < groups) session.stopAfter = no;
  };
  session.Run();
  if (found < groups) {
    std::string line;
    for (const Shot& s : shots) {
      if (s.group != found) continue;
      line += (line.empty() ? "" : " ") + std::to_string(s.matchedNow ? foundAt : foundAt - 1);
    }
    std::printf("%s\n", line.c_str());
    return 0;
  }
  std::string line;
  for (size_t g = 0; g < groups; ++g) {
    if (g > 0) line += " /";
    for (const Shot& s : shots) {
      if (s.group != g) continue;
      line += " ";
      line += s.first ? std::to_string(s.first)
                      : "none(nearest " + std::to_string(s.nearest) + ", " +
                            std::to_string(s.fewest) + " px off)";
    }
  }
  std::printf("%s\n", line.c_str() + 1);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  plat::OpenMissingStandardDescriptors();
  if (argc >= 7 && std::string(argv[1]) == "find") return Find(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "count") {
    plat::Image shot;
    if (!lnx::ReadPng(argv[2], shot)) return 2;
    const auto colour = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16));
    long n = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) n += shot.At(x, y) == colour;
    std::printf("%ld\n", n);
    return 0;
  }
  std::fputs(
      "usage: lit_match find WxH LAST SHOT.png X Y... [-- SHOT.png X Y...]...\n"
      "       lit_match count SHOT.png RRGGBB\n",
      stderr);
  return 2;
}
