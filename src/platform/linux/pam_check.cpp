#include "platform/linux/pam_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sys {
namespace {

void FreeAnswers(pam_response* answers, int count) {
  for (int i = 0; i < count; ++i) {
    if (answers[i].resp) {
      explicit_bzero(answers[i].resp, std::strlen(answers[i].resp));
      std::free(answers[i].resp);
    }
  }
  std::free(answers);
}

// What says the check could not be made at all, rather than that the stack said no: PAM or a
// module that cannot run (PAM_MODULE_UNKNOWN: a module that is not installed), or a source of
// accounts out of reach. Not PAM_PERM_DENIED: a stack that dies on a failure (pam_faillock's
// "[default=die] authfail") answers a wrong password with it.
bool Unavailable(int status) {
  switch (status) {
    case PAM_ABORT:
    case PAM_BUF_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_SERVICE_ERR:
    case PAM_MODULE_UNKNOWN:
    case PAM_OPEN_ERR:
    case PAM_SYMBOL_ERR:
    case PAM_AUTHINFO_UNAVAIL:
      return true;
    default:
      return false;
  }
}

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int PamConversation(int count, const pam_message** messages, pam_response** responses,
                    void* appdata) {
  auto* talk = static_cast<PamTalk*>(appdata);
  if (!talk || count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !responses)
    return PAM_CONV_ERR;
  auto* answers =
      static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const pam_message* m = messages[i];
    if (!m) {
      FreeAnswers(answers, count);
      return PAM_CONV_ERR;
    }
    if (m->msg_style == PAM_ERROR_MSG || m->msg_style == PAM_TEXT_INFO) {
      if (talk->say && m->msg) talk->say(m->msg_style == PAM_ERROR_MSG, m->msg);
      continue;
    }
    if (m->msg_style == PAM_PROMPT_ECHO_OFF && !talk->answered) {
      answers[i].resp = strdup(talk->password ? talk->password : "");
      if (!answers[i].resp) {
        FreeAnswers(answers, count);
        return PAM_BUF_ERR;
      }
      talk->answered = true;
      continue;
    }
    // A second question, one for echoed input, or a style we do not know: no answer, and the
    // check has failed.
    talk->refused = true;
    talk->question = m->msg ? m->msg : "";
    FreeAnswers(answers, count);
    return PAM_CONV_ERR;
  }
  *responses = answers;
  return PAM_SUCCESS;
}

std::string PamServiceFile(const char* service, const char* confdir, std::string* why) {
  if (!service || !*service || std::strchr(service, '/')) {
    if (why) *why = "no PAM service name";
    return "";
  }
  const char* const dirs[] = {confdir ? confdir : "/etc/pam.d",
                              confdir ? nullptr : "/usr/lib/pam.d"};
  // Where neither directory is there, PAM reads /etc/pam.conf, which we do not parse.
  if (!confdir && !IsDirectory(dirs[0]) && !IsDirectory(dirs[1])) return "/etc/pam.conf";
  std::string first;
  int firstErr = 0;
  for (const char* dir : dirs) {
    if (!dir) continue;
    const std::string path = std::string(dir) + "/" + service;
    if (access(path.c_str(), R_OK) == 0) return path;
    if (first.empty()) first = path, firstErr = errno;
  }
  if (why) *why = first + ": " + std::strerror(firstErr);
  return "";
}

PamOutcome PamAuthenticate(const char* service, const char* user, const char* password,
                           const PamSay& say, const char* confdir) {
  PamOutcome out;
  const std::string file = PamServiceFile(service, confdir, &out.detail);
  if (file.empty()) {
    out.kind = PamOutcome::Kind::kUnavailable;
    return out;
  }
  PamTalk talk;
  talk.password = password;
  talk.say = say;
  const pam_conv conv{PamConversation, &talk};
  pam_handle_t* handle = nullptr;
  int status = pam_start_confdir(service, user, &conv, confdir, &handle);
  if (status != PAM_SUCCESS) {
    out.kind = PamOutcome::Kind::kUnavailable;
    out.detail = file + ": PAM cannot start: " + pam_strerror(handle, status);
    if (handle) pam_end(handle, status);
    return out;
  }
  // Authentication alone, as other lockers do: an expired account must still get its own
  // session back.
  status = pam_authenticate(handle, 0);
  const bool success = status == PAM_SUCCESS && !talk.refused;
  // Renews what the stack's modules hold for the user (a Kerberos ticket, say); not a check.
  if (success) pam_setcred(handle, PAM_REFRESH_CRED);
  const std::string reason = pam_strerror(handle, status);
  pam_end(handle, status);
  if (talk.refused) {
    out.kind = PamOutcome::Kind::kUnanswered;
    out.detail = "\"" + talk.question + "\"";
  } else if (success) {
    out.kind = PamOutcome::Kind::kSuccess;
  } else if (Unavailable(status)) {
    out.kind = PamOutcome::Kind::kUnavailable;
    out.detail = file + ": " + reason;
  } else {
    out.kind = PamOutcome::Kind::kFailure;
    out.detail = reason;
  }
  return out;
}

}  // namespace sys
