#pragma once
// The password check through PAM: the service's stack (/etc/pam.d/<service>) authenticates the
// user with the password, answering every prompt for hidden or echoed input with it.
#include <security/pam_appl.h>

namespace sys {

// The conversation PAM's modules talk through; appdata is the password (a C string). Messages
// (errors, information) are not shown anywhere: the lock screen says only right or wrong.
int PamConversation(int count, const pam_message** messages, pam_response** responses,
                    void* appdata);

// True only on PAM_SUCCESS of pam_authenticate for that user.
bool PamAuthenticate(const char* service, const char* user, const char* password);

}  // namespace sys
