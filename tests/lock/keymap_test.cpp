// The locker's keyboard through xkbcommon with keymaps built from names: dead keys and compose
// sequences type what they type elsewhere, the keys that act end a sequence begun, the locale's
// fallback, and the indicators (Caps Lock, the layout's name).
#include "platform/wayland/keymap.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <stdlib.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Typed {
  uint32_t sym;
  std::string text;
};

struct Recorder : wl::KeySink {
  std::vector<Typed> keys;
  void OnKey(uint32_t keysym, bool, const char* utf8, size_t bytes) override {
    keys.push_back({keysym, std::string(utf8, bytes)});
  }
  std::string Text() const {
    std::string all;
    for (const Typed& k : keys) all += k.text;
    return all;
  }
};

// The compose table of the locale alone: no file of the user's (XCOMPOSEFILE, ~/.XCompose).
class KeymapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("keymap-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
    for (const char* v : kVariables) {
      const char* was = getenv(v);
      saved_.push_back(was ? std::optional<std::string>(was) : std::nullopt);
      unsetenv(v);
    }
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kVariables); ++i) {
      if (saved_[i])
        setenv(kVariables[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kVariables[i]);
    }
    std::filesystem::remove_all(home_);
  }
  static constexpr const char* kVariables[] = {"XCOMPOSEFILE", "LC_ALL", "LC_CTYPE",
                                               "LANG",         "HOME",   "XDG_CONFIG_HOME"};
  std::vector<std::optional<std::string>> saved_;
  std::filesystem::path home_;
};

constexpr uint32_t kLock = 1u << 1;  // xkbcommon's index of the Lock modifier is always 1

TEST_F(KeymapTest, DeadKeysComposeAsElsewhere) {
  struct Case {
    const char* layout;
    const char* variant;
    std::vector<uint32_t> keys;  // evdev codes
    const char* want;
  } cases[] = {
      // de: the key left of Backspace is dead_acute.
      {"de", "", {KEY_C, KEY_A, KEY_F, KEY_EQUAL, KEY_E}, "caf\xC3\xA9"},  // café
      // us(intl): the apostrophe is dead_acute, dead_acute then space an apostrophe.
      {"us", "intl", {KEY_APOSTROPHE, KEY_E, KEY_APOSTROPHE, KEY_SPACE}, "\xC3\xA9'"},
      // A dead key twice types the accent itself.
      {"de", "", {KEY_EQUAL, KEY_EQUAL}, "\xC2\xB4"},  // ´
      // Keys no sequence starts with type as they are.
      {"us", "", {KEY_P, KEY_W}, "pw"},
  };
  for (const Case& c : cases) {
    wl::Keymap k;
    ASSERT_TRUE(k.LoadNames(c.layout, c.variant)) << c.layout;
    ASSERT_TRUE(k.Composes()) << "no compose table (libx11-data)";
    Recorder r;
    for (uint32_t key : c.keys) k.Deliver(key, r);
    EXPECT_EQ(r.Text(), c.want) << c.layout << "(" << c.variant << ")";
  }
  // The dead key itself hands on no symbol and no text; the composed one its symbol.
  wl::Keymap k;
  ASSERT_TRUE(k.LoadNames("de", ""));
  Recorder r;
  k.Deliver(KEY_EQUAL, r);
  k.Deliver(KEY_E, r);
  ASSERT_EQ(r.keys.size(), 2u);
  EXPECT_EQ(r.keys[0].sym, static_cast<uint32_t>(XKB_KEY_NoSymbol));
  EXPECT_EQ(r.keys[0].text, "");
  EXPECT_EQ(r.keys[1].sym, static_cast<uint32_t>(XKB_KEY_eacute));
}

TEST_F(KeymapTest, KeysThatActEndASequenceBegun) {
  struct Case {
    uint32_t act;
    uint32_t wantSym;  // what the acting key hands on
    const char* want;  // and all the text, the e after it plain
  } cases[] = {
      {KEY_BACKSPACE, XKB_KEY_NoSymbol, "e"},  // takes back the dead key, not what came before
      {KEY_ENTER, XKB_KEY_Return, "\re"},
      {KEY_ESC, XKB_KEY_Escape,
       "\x1b"
       "e"},
  };
  for (const Case& c : cases) {
    wl::Keymap k;
    ASSERT_TRUE(k.LoadNames("de", ""));
    Recorder r;
    k.Deliver(KEY_EQUAL, r);
    k.Deliver(c.act, r);
    k.Deliver(KEY_E, r);  // no longer part of the sequence
    ASSERT_EQ(r.keys.size(), 3u);
    EXPECT_EQ(r.keys[1].sym, c.wantSym) << "key " << c.act;
    EXPECT_EQ(r.Text(), c.want) << "key " << c.act;
  }
}

TEST_F(KeymapTest, ForgetComposeDropsADeadKey) {
  wl::Keymap k;
  ASSERT_TRUE(k.LoadNames("de", ""));
  Recorder r;
  k.Deliver(KEY_EQUAL, r);
  k.ForgetCompose();  // the prompt went idle
  k.Deliver(KEY_E, r);
  EXPECT_EQ(r.Text(), "e");
}

TEST_F(KeymapTest, LocaleAsXkbcommonAdvisesWithAFallback) {
  EXPECT_EQ(wl::Keymap::ComposeLocale(), "C");
  setenv("LANG", "fr_FR.UTF-8", 1);
  setenv("LC_CTYPE", "de_DE.UTF-8", 1);
  setenv("LC_ALL", "", 1);  // set but empty: not the one
  EXPECT_EQ(wl::Keymap::ComposeLocale(), "de_DE.UTF-8");
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ(wl::Keymap::ComposeLocale(), "pt_BR.UTF-8");
  // Locales with no table of their own, or none at all: the dead key still composes.
  for (const char* locale : {"POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", "de_DE.UTF-8"}) {
    setenv("LC_ALL", locale, 1);
    wl::Keymap k;
    ASSERT_TRUE(k.LoadNames("de", ""));
    EXPECT_TRUE(k.Composes()) << locale;
    Recorder r;
    k.Deliver(KEY_EQUAL, r);
    k.Deliver(KEY_E, r);
    EXPECT_EQ(r.Text(), "\xC3\xA9") << locale;
  }
}

TEST_F(KeymapTest, IndicatorsCapsLockAndTheLayoutOfSeveral) {
  wl::Keymap one;
  ASSERT_TRUE(one.LoadNames("us", ""));
  EXPECT_EQ(one.Indicators(), wl::KeyIndicators{});
  one.UpdateMask(0, 0, kLock, 0);
  EXPECT_EQ(one.Indicators(), (wl::KeyIndicators{true, ""}));  // one layout: no name shown
  one.UpdateMask(kLock, 0, 0, 0);  // Lock held but not locked: the light is off
  EXPECT_FALSE(one.Indicators().capsLock);

  wl::Keymap two;
  ASSERT_TRUE(two.LoadNames("de,us", ","));
  EXPECT_EQ(two.Indicators(), (wl::KeyIndicators{false, "German"}));
  two.UpdateMask(0, 0, kLock, 1);
  EXPECT_EQ(two.Indicators(), (wl::KeyIndicators{true, "English (US)"}));
  // Typed in the second layout: a y where the German one has a z.
  Recorder r;
  two.UpdateMask(0, 0, 0, 1);
  two.Deliver(KEY_Y, r);
  EXPECT_EQ(r.Text(), "y");
}

}  // namespace
