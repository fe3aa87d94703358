#pragma once
// The password check through PAM: the service's stack (/etc/pam.d/<service>) authenticates the
// user with the typed password. The password answers the stack's first prompt for hidden input,
// and only that: a further prompt in the same check, or one for echoed input (a one-time code,
// a user name), ends the check as failed. The lock screen has only the one password to give,
// and answering again would count one typed attempt several times against a module's limit.
// The stack's error and information texts are handed on for the lock screen to show.
#include <security/pam_appl.h>

#include <functional>
#include <string>

namespace sys {

// A text of the stack's (PAM_ERROR_MSG: error true, PAM_TEXT_INFO: false), as the module sent it.
using PamSay = std::function<void(bool error, const char* text)>;

// The conversation's state through one pam_authenticate; PamConversation's appdata.
struct PamTalk {
  const char* password = nullptr;
  PamSay say;
  bool answered = false;  // the password was given
  bool refused = false;   // a prompt was refused: the check has failed whatever PAM says
  std::string question;   // that prompt's text, for the reason
};

// The conversation PAM's modules talk through; appdata is a PamTalk.
int PamConversation(int count, const pam_message** messages, pam_response** responses,
                    void* appdata);

struct PamOutcome {
  enum class Kind {
    kSuccess,     // PAM_SUCCESS of pam_authenticate, every prompt answered
    kFailure,     // the stack said no
    kUnanswered,  // it asked what the lock screen cannot answer
    kUnavailable  // no check could be made: the service is missing, PAM or a module is broken
  };
  Kind kind = Kind::kFailure;
  std::string detail;  // for the log: the service's file and PAM's reason, or the prompt refused
};

// The file PAM reads for the service (in confdir when one is given, else /etc/pam.d or
// /usr/lib/pam.d): its path, or "" with why when there is none the process can read. Without
// it PAM would quietly use its "other" service, which denies everything on many systems.
std::string PamServiceFile(const char* service, const char* confdir, std::string* why);

// Authenticates the user with the password through the service's stack (confdir: a directory
// of service files instead of the system's, for tests). kSuccess only on PAM_SUCCESS with no
// prompt refused.
PamOutcome PamAuthenticate(const char* service, const char* user, const char* password,
                           const PamSay& say, const char* confdir = nullptr);

}  // namespace sys
