#include "platform/linux/pam_check.h"

#include <cstdlib>
#include <cstring>

namespace sys {

int PamConversation(int count, const pam_message** messages, pam_response** responses,
                    void* appdata) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages || !responses) return PAM_CONV_ERR;
  auto* answers =
      static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (!answers) return PAM_BUF_ERR;
  const char* password = static_cast<const char*>(appdata);
  for (int i = 0; i < count; ++i) {
    switch (messages[i]->msg_style) {
      case PAM_PROMPT_ECHO_OFF:
      case PAM_PROMPT_ECHO_ON:
        answers[i].resp = strdup(password ? password : "");
        if (!answers[i].resp) {
          for (int j = 0; j < i; ++j) {
            if (answers[j].resp) {
              explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
              std::free(answers[j].resp);
            }
          }
          std::free(answers);
          return PAM_BUF_ERR;
        }
        break;
      case PAM_ERROR_MSG:
      case PAM_TEXT_INFO:
        break;
      default:
        for (int j = 0; j < i; ++j) {
          if (answers[j].resp) {
            explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
            std::free(answers[j].resp);
          }
        }
        std::free(answers);
        return PAM_CONV_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

bool PamAuthenticate(const char* service, const char* user, const char* password) {
  pam_conv conv{PamConversation, const_cast<char*>(password)};
  pam_handle_t* handle = nullptr;
  if (pam_start(service, user, &conv, &handle) != PAM_SUCCESS) return false;
  // Authentication alone, as other lockers do: an expired account must still get its own
  // session back.
  const int status = pam_authenticate(handle, 0);
  // Renews what the stack's modules hold for the user (a Kerberos ticket, say); not a check.
  if (status == PAM_SUCCESS) pam_setcred(handle, PAM_REFRESH_CRED);
  pam_end(handle, status);
  return status == PAM_SUCCESS;
}

}  // namespace sys
