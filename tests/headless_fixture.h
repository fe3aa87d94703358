#pragma once
// A headless platform installed for the length of a test.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"

class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessTest() { plat::Install(&h); }
  ~HeadlessTest() override { plat::Install(nullptr); }
  headless::Headless h;
};
