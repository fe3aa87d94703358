// The toolkit's own message box on the headless platform: layout, what dismisses it.
#include "platform/toolkit/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_fixture.h"

namespace {

using Kind = headless::InputEvent::Kind;

class MessageBoxTest : public HeadlessTest {
 protected:
  MessageBoxTest() { h.screen = {1024, 768, 15, 15}; }
};

// Counts the pixels in r that differ from colour. Right and bottom are exclusive, and nothing is
// clipped here, so r has to lie within the image.
uint64_t Unlike(const plat::Image& img, const plat::Rect& r, uint32_t colour) {
  uint64_t n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t x = r.left; x < r.right; ++x) n += img.At(x, y) != colour;
  }
  return n;
}

TEST_F(MessageBoxTest, TitledWithTheMessageAboveAFocusedOkCentredOnTheScreen) {
  vbt::MessageForm box("Velmora", "Run-time error '6': Overflow");
  box.Show();
  vbt::DoEvents();
  ASSERT_TRUE(box.Loaded());
  auto* w = h.Find(box.hWnd());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Design().caption, "Velmora");
  EXPECT_EQ(w->Design().borderStyle, 1);
  EXPECT_TRUE(w->Visible());
  const plat::Image& img = box.Native()->Client();
  const plat::Rect outer = box.Native()->ScreenRect();
  EXPECT_EQ(outer.left, (1024 - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (768 - (outer.bottom - outer.top)) / 2);
  ASSERT_EQ(box.Lines().size(), 1u);
  const plat::Rect text = box.Lines()[0]->Bounds();
  const plat::Rect ok = box.OkButton().Bounds();
  EXPECT_EQ(box.OkButton().Caption, "OK");
  EXPECT_TRUE(box.OkButton().Focused());
  EXPECT_EQ(ok.right - ok.left, 75);
  EXPECT_EQ(ok.bottom - ok.top, 23);
  // One pixel of slack is needed because an odd remainder can't be halved: a client 200 wide
  // leaves 125 beside the 75 of the button, which splits into 62 and 63.
  EXPECT_NEAR(ok.left, img.width - ok.right, 1);  // centred
  EXPECT_LT(text.bottom, ok.top);
  EXPECT_LE(text.right, img.width - 12);
  EXPECT_GT(Unlike(img, text, 0xC0C0C0), 100u) << "no text drawn";
  EXPECT_EQ(img.At(2, 2), 0xC0C0C0u);
  EXPECT_EQ(img.At(ok.left, ok.top), 0x000000u);  // the default frame
}

TEST_F(MessageBoxTest, ALongMessageWrapsAtWordsAndEveryLineFits) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "overflowing ";
  vbt::MessageForm box("Velmora", text + "\nsecond paragraph");
  box.Show();
  // The second paragraph takes one line, so more than two in all proves that the first one
  // wrapped.
  ASSERT_GT(box.Lines().size(), 2u);
  EXPECT_EQ(box.Lines().back()->Caption, "second paragraph");
  const int32_t width = box.Native()->Client().width;
  int32_t prevBottom = 0;
  for (const auto& line : box.Lines()) {
    const plat::Rect r = line->Bounds();
    EXPECT_LE(r.right, width - 12) << line->Caption;
    // Touching lines are allowed, overlapping ones are not.
    EXPECT_GE(r.top, prevBottom);
    prevBottom = r.bottom;
  }
}

struct Dismissal {
  const char* name;
  Kind kind;
  int16_t code;  // the key, or the button
  bool atOk;     // at the OK button's centre
  bool dismisses;
};

// ShowMessageBox does not return while the box is up, so the input has to come from the pump
// callback. It returns true for the rows that dismiss nothing as well, which leaves the pump count
// to tell the two kinds apart.
TEST_F(MessageBoxTest, EnterEscapeOkAndTheCloseBoxDismissIt) {
  const std::vector<Dismissal> cases = {
      {"Enter", Kind::kKeyDown, 13, false, true},
      {"Escape", Kind::kKeyDown, 27, false, true},
      {"Space, on its release", Kind::kKeyUp, 32, false, true},
      {"a click on OK", Kind::kMouseUp, 1, true, true},
      {"the close box", Kind::kClose, 0, false, true},
      {"a letter", Kind::kKeyDown, 'A', false, false},
      {"a click beside OK", Kind::kMouseUp, 1, false, false},
  };
  for (const Dismissal& c : cases) {
    SCOPED_TRACE(c.name);
    h.pumps = 0;  // the script's pump budget starts again
    const int64_t base = 0;
    bool shown = false;
    h.onPump = [&](int64_t pump) {
      // The box is looked up at each pump because it is made inside ShowMessageBox and there is no
      // handle to it beforehand.
      auto* box = h.OurWindows().empty() ? nullptr : h.OurWindows().back();
      if (!box) return;
      shown = box->Visible();
      if (pump - base != 2) return;
      const int32_t x = c.atOk ? box->Client().width / 2 : 3;
      // The button's centre is found from below: a margin of 12, then 11 as half of its height of
      // 23. The other point, (3, 3), lies in the corner away from it.
      const int32_t y = c.atOk ? box->Client().height - 12 - 11 : 3;
      // A release counts only after its press, so the press is queued first, in the same pump.
      if (c.kind == Kind::kMouseUp) h.Queue({Kind::kMouseDown, 0, x, y, c.code});
      if (c.kind == Kind::kKeyUp) h.Queue({Kind::kKeyDown, 0, 0, 0, c.code});
      h.Queue({c.kind, 0, x, y, c.code});
    };
    EXPECT_TRUE(vbt::ShowMessageBox("Velmora", "Run-time error '5': Invalid call"));
    EXPECT_TRUE(shown);
    // Dismissed, the box returns at once; otherwise it runs until the script runs dry.
    const int64_t pumps = h.pumps - base;
    if (c.dismisses) {
      // The input goes in at pump 2, and a box that is dismissed takes just one more.
      EXPECT_EQ(pumps, 3);
    } else {
      EXPECT_GT(pumps, 100);
    }
    EXPECT_TRUE(h.OurWindows().empty());
    EXPECT_EQ(vbt::LoadedFormCount(), 0);
    // The callback holds references to locals of this pass of the loop, so it must be dropped
    // before they go.
    h.onPump = nullptr;
  }
}

}  // namespace
