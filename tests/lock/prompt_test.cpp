// The prompt's states, its idle end, and that its look tells keys arrive, not how many.
#include "lock/prompt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/api/image.h"

namespace {

using State = lock::Prompt::State;

TEST(Prompt, HiddenUntilAKeyThenGoesWhenIdle) {
  lock::Prompt p;
  EXPECT_EQ(p.state(), State::kHidden);
  EXPECT_FALSE(p.Tick(100000));
  p.Touched(1000);  // a Shift alone shows it too
  EXPECT_EQ(p.state(), State::kTyping);
  EXPECT_EQ(p.LitCell(), -1);
  p.Input(2000, false);
  EXPECT_EQ(p.state(), State::kTyping);
  EXPECT_GE(p.LitCell(), 0);
  EXPECT_FALSE(p.Tick(2000 + lock::Prompt::kIdleMs - 1));
  EXPECT_TRUE(p.Tick(2000 + lock::Prompt::kIdleMs));
  EXPECT_EQ(p.state(), State::kHidden);
  EXPECT_EQ(p.LitCell(), -1);
}

TEST(Prompt, CheckingStaysWhileTheCheckRunsThenWrong) {
  lock::Prompt p;
  p.Input(0, false);
  p.Checking(10);
  EXPECT_EQ(p.state(), State::kChecking);
  EXPECT_EQ(p.Text(), "Checking...");
  EXPECT_FALSE(p.Tick(10 + 10 * lock::Prompt::kIdleMs));  // PAM may take long
  p.Failed(50000);
  EXPECT_EQ(p.state(), State::kWrong);
  EXPECT_EQ(p.Text(), "Wrong password");
  p.Input(51000, false);
  EXPECT_EQ(p.state(), State::kTyping);
  EXPECT_TRUE(p.Tick(51000 + lock::Prompt::kIdleMs));
}

// The check's texts take the top line while it runs and stay after it failed; why a check
// got no answer takes it instead; a new check starts with none.
TEST(Prompt, TheChecksTextsAndWhyItEnded) {
  const struct {
    const char* what;
    std::vector<std::string> said;
    const char* why;
    const char* during;
    const char* after;
  } cases[] = {
      {"nothing said", {}, "", "Checking...", "Wrong password"},
      {"texts",
       {"Touch the key", "  The account\nis locked "},
       "",
       "Touch the key The account is locked",
       "Touch the key The account is locked"},
      {"no answer", {"Touch the key"}, "Check cancelled", "Touch the key", "Check cancelled"},
      {"an empty text", {"", "\n"}, "", "Checking...", "Wrong password"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    lock::Prompt p;
    p.Input(0, false);
    p.Checking(1);
    uint32_t version = p.Version();
    for (const std::string& t : k.said) p.Message(2, t);
    EXPECT_EQ(p.Text(), k.during);
    EXPECT_EQ(p.Version() != version, k.during != std::string("Checking..."));
    p.Failed(3, k.why);
    EXPECT_EQ(p.state(), State::kWrong);
    EXPECT_EQ(p.Text(), k.after);
    p.Checking(4);
    EXPECT_EQ(p.Text(), "Checking...");
  }
  lock::Prompt p;
  p.Message(0, "not while no check runs");
  p.Input(0, false);
  EXPECT_EQ(p.Text(), "Password:");
}

TEST(Prompt, OtherTextIsMadeOneLineOfUtf8) {
  const struct {
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      {"plain", 100, "plain"},
      {"\t two \r\n lines\x7f ", 100, "two lines"},
      {"caf\xC3\xA9", 100, "caf\xC3\xA9"},
      {"bad \xC3 byte \xFF\xC0\x80", 100, "bad ? byte ???"},
      {"cut \xE2\x82\xAC", 6, "cut"},  // never half a character
      {"cut \xE2\x82\xAC", 7, "cut \xE2\x82\xAC"},
      {std::string("nul\0in", 6), 100, "nul in"},
  };
  for (const auto& k : cases) EXPECT_EQ(lock::OneLine(k.in, k.max), k.out) << k.in;
}

TEST(Prompt, ALongTextIsCutToFit) {
  // One pixel a byte: the width is the byte count.
  auto measure = [](const std::string& t) { return static_cast<int32_t>(t.size()); };
  EXPECT_EQ(lock::FitText("fits", 4, measure), "fits");
  EXPECT_EQ(lock::FitText("does not fit", 10, measure), "does no...");
  EXPECT_EQ(lock::FitText("two words", 7, measure), "two...");  // no space before the dots
  EXPECT_EQ(lock::FitText("\xC3\xA9\xC3\xA9\xC3\xA9", 5, measure), "\xC3\xA9...");
  EXPECT_EQ(lock::FitText("anything", 1, measure), "...");
}

TEST(Prompt, TypingDuringACheckKeepsChecking) {
  lock::Prompt p;
  p.Input(0, false);
  p.Checking(1);
  p.Input(2, false);
  EXPECT_EQ(p.state(), State::kChecking);
  EXPECT_GE(p.LitCell(), 0);
}

TEST(Prompt, EachKeyMovesTheLitCell) {
  lock::Prompt p;
  std::set<int32_t> seen;
  int32_t last = -1;
  for (int i = 0; i < 200; ++i) {
    p.Input(static_cast<uint64_t>(i), false);
    EXPECT_NE(p.LitCell(), last);  // every key shows
    last = p.LitCell();
    seen.insert(last);
  }
  // Where it lands says nothing of the count: every cell is used.
  EXPECT_EQ(seen.size(), static_cast<size_t>(lock::Prompt::kCells));
  p.Input(300, true);  // cleared
  EXPECT_EQ(p.LitCell(), -1);
}

TEST(Prompt, BoxIsCentredAndClippedToSmallOutputs) {
  const plat::Rect big = lock::PromptBox({1920, 0, 3200, 1024});
  EXPECT_EQ((big.left + big.right) / 2, 2560);
  EXPECT_EQ((big.top + big.bottom) / 2, 512);
  const plat::Rect tiny = lock::PromptBox({0, 0, 100, 50});
  EXPECT_EQ(tiny.left, 0);
  EXPECT_EQ(tiny.right, 100);
  EXPECT_EQ(tiny.bottom, 50);
}

TEST(Prompt, PaintsOnlyInsideItsBox) {
  plat::Image img(400, 200, 0x123456);
  lock::Prompt p;
  p.Input(0, false);
  const plat::Rect box = lock::PromptBox({0, 0, 400, 200});
  lock::PaintPrompt(p, img, box);
  for (int32_t y = 0; y < img.height; ++y) {
    for (int32_t x = 0; x < img.width; ++x) {
      const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
      if (!inside) {
        ASSERT_EQ(img.At(x, y), 0x123456u) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(img.At(box.left + 3, box.top + 3), 0xC0C0C0u);  // the dialog's face
}

TEST(Prompt, IdleSaysOnceThatTheTextIsToBeForgottenAndStartsAfresh) {
  lock::Prompt p;
  p.Input(0, false);
  p.Checking(1);
  p.Failed(2);  // "Wrong password"
  p.Input(3, false);
  EXPECT_TRUE(p.Tick(3 + lock::Prompt::kIdleMs));
  EXPECT_FALSE(p.Tick(3 + 2 * lock::Prompt::kIdleMs));  // once
  // The next key shows a prompt that says nothing of before: no cell lit, no old message.
  p.Touched(30000);
  EXPECT_EQ(p.state(), State::kTyping);
  EXPECT_EQ(p.LitCell(), -1);
  EXPECT_EQ(p.Text(), "Password:");
  // The indicators are not input: they neither show the prompt nor keep it up.
  p.SetIndicators(true, "German");
  EXPECT_TRUE(p.Tick(30000 + lock::Prompt::kIdleMs));
  p.SetIndicators(false, "");
  EXPECT_EQ(p.state(), State::kHidden);
}

TEST(Prompt, IndicatorsChangeTheVersionAndTheReport) {
  lock::Prompt p;
  EXPECT_EQ(lock::PromptReport(p), "indicators hidden\nshows hidden");
  p.Touched(0);
  EXPECT_EQ(lock::PromptReport(p), "indicators caps=0 layout=\nshows Password:");
  const uint32_t v = p.Version();
  p.SetIndicators(true, "German");
  EXPECT_NE(p.Version(), v);
  EXPECT_EQ(lock::PromptReport(p), "indicators caps=1 layout=German\nshows Password:");
  const uint32_t same = p.Version();
  p.SetIndicators(true, "German");
  EXPECT_EQ(p.Version(), same);    // nothing to draw again
  p.SetIndicators(false, "a\nb");  // a name is one line of the report
  EXPECT_EQ(lock::PromptReport(p), "indicators caps=0 layout=a b\nshows Password:");
  // A name too long for any box is cut at a character's end.
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "\xC3\xA9";  // é
  p.SetIndicators(false, longName);
  EXPECT_EQ(p.Layout().size(), lock::Prompt::kMaxLayoutBytes);
}

// The box's rows, as drawn for the prompt p in a box of its own.
plat::Image Drawn(const lock::Prompt& p) {
  plat::Image img(280, 84, 0x123456);
  lock::PaintPrompt(p, img, {0, 0, 280, 84});
  return img;
}
// The rightmost dark pixel of the bottom line (rows 59 to 81), -1 for none.
int32_t RightmostInk(const plat::Image& img, int32_t from = 2) {
  int32_t right = -1;
  for (int32_t y = 59; y < 82; ++y)
    for (int32_t x = from; x < 278; ++x)
      if ((img.At(x, y) & 0xFFFFFF) != 0xC0C0C0) right = std::max(right, x);
  return right;
}

TEST(Prompt, TheBottomLineChangesNothingElse) {
  lock::Prompt plain;
  plain.Touched(0);
  const plat::Image none = Drawn(plain);
  EXPECT_EQ(RightmostInk(none), -1);  // without indicators: the face alone below the cells
  struct Case {
    bool caps;
    const char* layout;
  } cases[] = {{true, ""}, {false, "German"}, {true, "English (US)"}};
  for (const Case& c : cases) {
    lock::Prompt p;
    p.Touched(0);
    p.SetIndicators(c.caps, c.layout);
    const plat::Image img = Drawn(p);
    EXPECT_GE(RightmostInk(img), 0) << c.layout;
    for (int32_t y = 0; y < 84; ++y) {
      for (int32_t x = 0; x < 280; ++x) {
        if (y >= 59 && y < 82 && x >= 2 && x < 278) continue;
        ASSERT_EQ(img.At(x, y), none.At(x, y)) << c.layout << " at " << x << "," << y;
      }
    }
  }
  // A long name keeps to the room right of "Caps Lock": the Caps Lock text is as drawn alone.
  lock::Prompt caps;
  caps.Touched(0);
  caps.SetIndicators(true, "");
  const plat::Image capsAlone = Drawn(caps);
  const int32_t capsRight = RightmostInk(capsAlone);
  lock::Prompt both;
  both.Touched(0);
  both.SetIndicators(true, "English (US, intl., with dead keys, and then some more words)");
  const plat::Image img = Drawn(both);
  for (int32_t y = 59; y < 82; ++y)
    for (int32_t x = 0; x <= capsRight + 4; ++x)
      ASSERT_EQ(img.At(x, y), capsAlone.At(x, y)) << x << "," << y;
  EXPECT_GT(RightmostInk(img, capsRight + 5), capsRight + 5);
  EXPECT_LT(RightmostInk(img), 280 - 15);  // and ends inside its margin
}

}  // namespace
