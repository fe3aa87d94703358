// The password check in its child process, with a fake check injected, and the PAM
// conversation as PAM's modules use it.
#include "lock/checker.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/pam_check.h"

namespace {

lock::Checker::Result Await(lock::Checker& c) {
  pollfd p{c.Fd(), POLLIN, 0};
  poll(&p, 1, 10000);
  return c.Poll();
}

void Type(lock::Password& p, const std::string& s) {
  ASSERT_TRUE(p.Append(s.data(), s.size()));
}

TEST(Checker, AnswersEachPasswordAndClearsTheCallersCopy) {
  lock::Checker c([](const char* pw) { return std::strcmp(pw, "s\xC3\xA9same") == 0; });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, "wrong");
  ASSERT_TRUE(c.Submit(p));
  EXPECT_TRUE(p.Empty());
  EXPECT_TRUE(c.Busy());
  EXPECT_EQ(Await(c), lock::Checker::Result::kWrong);
  Type(p, "s\xC3\xA9same");
  ASSERT_TRUE(c.Submit(p));
  EXPECT_EQ(Await(c), lock::Checker::Result::kRight);
  EXPECT_FALSE(c.Busy());
}

TEST(Checker, OneCheckAtATime) {
  lock::Checker c([](const char*) {
    usleep(300000);
    return true;
  });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, "a");
  ASSERT_TRUE(c.Submit(p));
  EXPECT_EQ(c.Poll(), lock::Checker::Result::kNone);  // the caller never waits
  Type(p, "b");
  EXPECT_FALSE(c.Submit(p));
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(Await(c), lock::Checker::Result::kRight);
}

TEST(Checker, AChildThatDiesIsNoSuccessAndIsMadeAgain) {
  int calls = 0;
  lock::Checker c([&calls](const char* pw) {
    ++calls;
    if (std::strcmp(pw, "crash") == 0) std::abort();
    return std::strcmp(pw, "right") == 0;
  });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, "crash");
  ASSERT_TRUE(c.Submit(p));
  EXPECT_EQ(Await(c), lock::Checker::Result::kBroken);
  Type(p, "right");
  ASSERT_TRUE(c.Submit(p));
  EXPECT_EQ(Await(c), lock::Checker::Result::kRight);
}

TEST(Checker, AKilledChildIsNoSuccess) {
  lock::Checker c([](const char*) {
    pause();
    return true;
  });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, "x");
  ASSERT_TRUE(c.Submit(p));
  kill(c.Child(), SIGKILL);
  EXPECT_EQ(Await(c), lock::Checker::Result::kBroken);
}

TEST(Checker, TheLongestPasswordArrivesWhole) {
  std::string seen;
  lock::Checker c([](const char* pw) { return std::strlen(pw) == lock::Password::kCapacity; });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  Type(p, std::string(lock::Password::kCapacity, 'z'));
  ASSERT_TRUE(c.Submit(p));
  EXPECT_EQ(Await(c), lock::Checker::Result::kRight);
}

TEST(Checker, NothingTypedIsNeverChecked) {
  lock::Checker c([](const char*) { return true; });
  ASSERT_TRUE(c.Start());
  lock::Password p;
  EXPECT_FALSE(c.Submit(p));
  EXPECT_FALSE(c.Busy());
}

// A module's use of the conversation: prompts answered with the password, messages with
// nothing, a style it does not know refused.
TEST(PamConversation, AnswersPromptsWithThePassword) {
  const pam_message off{PAM_PROMPT_ECHO_OFF, "Password: "};
  const pam_message on{PAM_PROMPT_ECHO_ON, "Token: "};
  const pam_message info{PAM_TEXT_INFO, "hello"};
  const pam_message error{PAM_ERROR_MSG, "oops"};
  const pam_message* msgs[] = {&off, &info, &on, &error};
  pam_response* resp = nullptr;
  char password[] = "p\xC3\xA4ss";
  ASSERT_EQ(sys::PamConversation(4, msgs, &resp, password), PAM_SUCCESS);
  ASSERT_NE(resp, nullptr);
  EXPECT_STREQ(resp[0].resp, password);
  EXPECT_EQ(resp[1].resp, nullptr);
  EXPECT_STREQ(resp[2].resp, password);
  EXPECT_EQ(resp[3].resp, nullptr);
  for (int i = 0; i < 4; ++i) std::free(resp[i].resp);
  std::free(resp);
}

TEST(PamConversation, RefusesWhatItCannotAnswer) {
  const pam_message odd{12345, "?"};
  const pam_message off{PAM_PROMPT_ECHO_OFF, "Password: "};
  const pam_message* msgs[] = {&off, &odd};
  pam_response* resp = nullptr;
  char password[] = "x";
  EXPECT_EQ(sys::PamConversation(2, msgs, &resp, password), PAM_CONV_ERR);
  EXPECT_EQ(resp, nullptr);
  EXPECT_EQ(sys::PamConversation(0, msgs, &resp, password), PAM_CONV_ERR);
  EXPECT_EQ(sys::PamConversation(PAM_MAX_NUM_MSG + 1, msgs, &resp, password), PAM_CONV_ERR);
}

// The real stack with a service no system has: the check fails, it does not succeed by default.
TEST(PamAuthenticate, AnUnknownUserNeverPasses) {
  EXPECT_FALSE(sys::PamAuthenticate("velmora", "velmora-no-such-user", "anything"));
}

}  // namespace
