// The PAM conversation as modules use it, and the whole check through the real libpam with a
// module of the tests' own (tests/lock/pam_test_module.cpp) in a service directory of their own.
#include "platform/linux/pam_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Said = std::vector<std::pair<bool, std::string>>;

struct Call {
  std::vector<pam_message> messages;
  int status;                        // what the conversation returns
  std::vector<const char*> answers;  // each message's answer (nullptr: none)
};

// A module's use of the conversation, call by call: the password answers the first hidden
// prompt only; any further prompt, one for echoed input or of a style it does not know fails
// the conversation and marks the check failed; texts are handed on.
TEST(PamConversation, ThePasswordAnswersTheFirstHiddenPromptOnly) {
  const pam_message off{PAM_PROMPT_ECHO_OFF, "Password: "};
  const pam_message again{PAM_PROMPT_ECHO_OFF, "Password again: "};
  const pam_message on{PAM_PROMPT_ECHO_ON, "Code: "};
  const pam_message info{PAM_TEXT_INFO, "Touch the key"};
  const pam_message error{PAM_ERROR_MSG, "Account locked"};
  const pam_message odd{12345, "?"};
  const struct {
    const char* what;
    std::vector<Call> calls;
    bool refused;
    const char* question;
    Said said;
  } cases[] = {
      {"one prompt", {{{off}, PAM_SUCCESS, {"p\xC3\xA4ss"}}}, false, "", {}},
      {"texts around it",
       {{{info, off, error}, PAM_SUCCESS, {nullptr, "p\xC3\xA4ss", nullptr}}},
       false,
       "",
       {{false, "Touch the key"}, {true, "Account locked"}}},
      {"asked again",
       {{{off}, PAM_SUCCESS, {"p\xC3\xA4ss"}}, {{again}, PAM_CONV_ERR, {}}},
       true,
       "Password again: ",
       {}},
      {"two prompts in one call", {{{off, again}, PAM_CONV_ERR, {}}}, true, "Password again: ", {}},
      {"echoed input", {{{on}, PAM_CONV_ERR, {}}}, true, "Code: ", {}},
      {"echoed input after the password",
       {{{off}, PAM_SUCCESS, {"p\xC3\xA4ss"}}, {{info, on}, PAM_CONV_ERR, {}}},
       true,
       "Code: ",
       {{false, "Touch the key"}}},
      {"a style it does not know", {{{odd}, PAM_CONV_ERR, {}}}, true, "?", {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Said said;
    sys::PamTalk talk;
    talk.password = "p\xC3\xA4ss";
    talk.say = [&said](bool isError, const char* text) { said.emplace_back(isError, text); };
    for (const Call& call : k.calls) {
      std::vector<const pam_message*> msgs;
      for (const pam_message& m : call.messages) msgs.push_back(&m);
      pam_response* resp = nullptr;
      ASSERT_EQ(sys::PamConversation(static_cast<int>(msgs.size()), msgs.data(), &resp, &talk),
                call.status);
      if (call.status != PAM_SUCCESS) {
        EXPECT_EQ(resp, nullptr);
        continue;
      }
      ASSERT_NE(resp, nullptr);
      for (size_t i = 0; i < msgs.size(); ++i) {
        if (call.answers[i])
          EXPECT_STREQ(resp[i].resp, call.answers[i]);
        else
          EXPECT_EQ(resp[i].resp, nullptr);
        std::free(resp[i].resp);
      }
      std::free(resp);
    }
    EXPECT_EQ(talk.refused, k.refused);
    EXPECT_EQ(talk.question, k.question);
    EXPECT_EQ(said, k.said);
  }
}

TEST(PamConversation, RefusesWhatIsNoConversation) {
  const pam_message off{PAM_PROMPT_ECHO_OFF, "Password: "};
  const pam_message* msgs[] = {&off};
  pam_response* resp = nullptr;
  sys::PamTalk talk;
  talk.password = "x";
  EXPECT_EQ(sys::PamConversation(0, msgs, &resp, &talk), PAM_CONV_ERR);
  EXPECT_EQ(sys::PamConversation(PAM_MAX_NUM_MSG + 1, msgs, &resp, &talk), PAM_CONV_ERR);
  EXPECT_EQ(sys::PamConversation(1, msgs, &resp, nullptr), PAM_CONV_ERR);
  EXPECT_EQ(resp, nullptr);
  EXPECT_FALSE(talk.answered);
}

// The real libpam, a service directory of the test's own and the test module configured by its
// arguments: what each stack does to one typed attempt.
class PamStack : public testing::Test {
 protected:
  PamStack() {
    char dir[] = "/tmp/velmora-pam-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    log_ = dir_ + "/log";
  }
  ~PamStack() override {
    std::remove((dir_ + "/velmora").c_str());
    std::remove(log_.c_str());
    rmdir(dir_.c_str());
  }
  void Service(const std::string& lines) { std::ofstream(dir_ + "/velmora") << lines; }
  std::string Module(const std::string& args) const {
    return std::string("auth required ") + VELMORA_TEST_PAM_MODULE + " log=" + log_ + " " + args +
           "\n";
  }
  sys::PamOutcome Check(const char* password) {
    said_.clear();
    std::remove(log_.c_str());
    return sys::PamAuthenticate(
        "velmora", "velmora-test-user", password,
        [this](bool error, const char* text) { said_.emplace_back(error, text); }, dir_.c_str());
  }
  std::vector<std::string> Log() const {
    std::ifstream in(log_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::string dir_, log_;
  Said said_;
};

using PamKind = sys::PamOutcome::Kind;
using Lines = std::vector<std::string>;

TEST_F(PamStack, EachAttemptIsOneAnswer) {
  const struct {
    const char* what;
    const char* args;
    const char* typed;
    PamKind kind;
    Lines log;  // what the module saw
    Said said;
  } cases[] = {
      {"the right password",
       "ask password=right",
       "right",
       PamKind::kSuccess,
       {"asked off answered", "result 0"},
       {}},
      {"a wrong one",
       "ask password=right",
       "wrong",
       PamKind::kFailure,
       {"asked off answered", "result 7"},
       {}},
      {"the empty password, where it is the right one",
       "ask password=",
       "",
       PamKind::kSuccess,
       {"asked off answered", "result 0"},
       {}},
      {"asked twice: one answer, then failed",
       "ask ask password=right",
       "right",
       PamKind::kUnanswered,
       {"asked off answered", "asked off refused", "result 19"},
       {}},
      {"asked for echoed input",
       "ask_echo password=right",
       "right",
       PamKind::kUnanswered,
       {"asked on refused", "result 19"},
       {}},
      {"a module that passes although asked again in vain",
       "ask ask succeed",
       "right",
       PamKind::kUnanswered,
       {"asked off answered", "asked off refused", "result 0"},
       {}},
      {"texts",
       "[info=Touch the key] ask [error=The account is locked] password=right",
       "x",
       PamKind::kFailure,
       {"said", "asked off answered", "said", "result 7"},
       {{false, "Touch the key"}, {true, "The account is locked"}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Service(Module(k.args));
    const sys::PamOutcome o = Check(k.typed);
    EXPECT_EQ(o.kind, k.kind) << o.detail;
    EXPECT_EQ(Log(), k.log);
    EXPECT_EQ(said_, k.said);
  }
}

// Two modules asking each for the password: the second gets no answer and the check fails;
// the first module's attempt is the only one made.
TEST_F(PamStack, ASecondModuleAskingIsRefused) {
  Service(Module("ask password=right") + Module("ask password=right"));
  const sys::PamOutcome o = Check("right");
  EXPECT_EQ(o.kind, PamKind::kUnanswered);
  EXPECT_EQ(o.detail, "\"Password: \"");
  EXPECT_EQ(Log(), (Lines{"asked off answered", "result 0", "asked off refused", "result 19"}));
}

// A stack that dies on a failure answers a wrong password with PAM_PERM_DENIED (the standard
// pam_faillock stack does): a wrong password, not a check that could not be made.
TEST_F(PamStack, AStackThatDiesOnAFailureSaysWrong) {
  Service("auth sufficient " + std::string(VELMORA_TEST_PAM_MODULE) + " ask password=right\n" +
          "auth [default=die] " + VELMORA_TEST_PAM_MODULE + " ignore\n");
  const sys::PamOutcome wrong = Check("wrong");
  EXPECT_EQ(wrong.kind, PamKind::kFailure) << wrong.detail;
  EXPECT_EQ(Check("right").kind, PamKind::kSuccess);
}

// A check that cannot be made says so, naming the service's file and PAM's reason, and never
// reads as a success (nor as a wrong password).
TEST_F(PamStack, AMissingOrBrokenServiceCannotCheck) {
  const sys::PamOutcome missing = Check("right");
  EXPECT_EQ(missing.kind, PamKind::kUnavailable);
  EXPECT_EQ(missing.detail, dir_ + "/velmora: No such file or directory");
  const struct {
    const char* what;
    std::string lines;
  } cases[] = {
      {"a module that is not installed", "auth required /nonexistent/pam_nothing.so\n"},
      {"a module that is not installed beside one that passes",
       "auth required /nonexistent/pam_nothing.so\n" + Module("succeed")},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Service(k.lines);
    const sys::PamOutcome o = Check("right");
    EXPECT_EQ(o.kind, PamKind::kUnavailable) << o.detail;
    EXPECT_EQ(o.detail.rfind(dir_ + "/velmora: ", 0), 0u) << o.detail;
  }
  std::string why;
  EXPECT_EQ(sys::PamServiceFile("../velmora", dir_.c_str(), &why), "");
  EXPECT_EQ(sys::PamServiceFile("velmora", dir_.c_str(), &why), dir_ + "/velmora");
}

// The system's own service, a user no system has: never a success.
TEST(PamAuthenticate, AnUnknownUserNeverPasses) {
  EXPECT_NE(sys::PamAuthenticate("velmora", "velmora-no-such-user", "anything", {}).kind,
            sys::PamOutcome::Kind::kSuccess);
}

}  // namespace
