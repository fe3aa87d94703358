// The password's memory: locked, cleared, capped at a fixed length, edited by characters.
#include "lock/password.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool AllZero(const lock::Password& p) {
  return std::all_of(p.Storage(), p.Storage() + lock::Password::StorageSize(),
                     [](char c) { return c == 0; });
}

TEST(Password, LivesInLockedMemory) {
  lock::Password p;
  // Debian's default RLIMIT_MEMLOCK (8 MiB) allows the one page.
  EXPECT_TRUE(p.Locked());
  EXPECT_TRUE(p.Empty());
}

TEST(Password, ClearZeroesEveryByte) {
  lock::Password p;
  const std::string text(lock::Password::kCapacity, 'x');
  ASSERT_TRUE(p.Append(text.data(), text.size()));
  p.Clear();
  EXPECT_EQ(p.Size(), 0u);
  EXPECT_TRUE(AllZero(p));
}

TEST(Password, BackspaceRemovesWholeCharactersAndTheirBytes) {
  struct Case {
    const char* typed;
    const char* left;
  } cases[] = {
      {"abc", "ab"},
      {"a\xC3\xA9", "a"},                            // é: two bytes
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},  // 日本: three each
      {"x\xF0\x9F\x94\x91", "x"},                    // a four-byte emoji
      {"", ""},
  };
  for (const Case& c : cases) {
    lock::Password p;
    ASSERT_TRUE(p.Append(c.typed, std::strlen(c.typed)));
    p.Backspace();
    EXPECT_STREQ(p.Data(), c.left) << c.typed;
    EXPECT_EQ(p.Size(), std::strlen(c.left));
    // Nothing of the removed character stays behind the end.
    EXPECT_TRUE(std::all_of(p.Storage() + p.Size(), p.Storage() + lock::Password::StorageSize(),
                            [](char ch) { return ch == 0; }))
        << c.typed;
  }
}

TEST(Password, InputBeyondTheCapacityIsIgnoredWhole) {
  lock::Password p;
  const std::string most(lock::Password::kCapacity - 1, 'a');
  ASSERT_TRUE(p.Append(most.data(), most.size()));
  // A two-byte character does not fit in the one byte left: nothing of it is kept.
  EXPECT_FALSE(p.Append("\xC3\xA9", 2));
  EXPECT_EQ(p.Size(), most.size());
  EXPECT_TRUE(p.Append("b", 1));
  EXPECT_EQ(p.Size(), lock::Password::kCapacity);
  // 10,000 more keys: all ignored, the text ends where it did.
  for (int i = 0; i < 10000; ++i) EXPECT_FALSE(p.Append("c", 1));
  EXPECT_EQ(p.Size(), lock::Password::kCapacity);
  EXPECT_EQ(p.Data()[lock::Password::kCapacity], '\0');
  EXPECT_EQ(p.Data()[lock::Password::kCapacity - 1], 'b');
}

}  // namespace
