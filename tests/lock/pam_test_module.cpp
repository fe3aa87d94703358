// A PAM module of the tests' own, told by its arguments in a service file what to do, in order:
//   ask            asks for hidden input ("Password: ")
//   ask_echo       asks for echoed input ("Code: ")
//   info=TEXT      sends an information text (error=TEXT: an error text); [info=A B] for spaces
//   hang           waits for ever
//   hang_if=WORD   waits for ever if the last answer was WORD
//   password=PW    the answer that passes (every answer must be PW)
//   succeed        passes whatever the conversation did (a careless module)
//   ignore         returns PAM_IGNORE (as pam_faillock's authfail does after a failure)
//   log=FILE       appends a line for each step: "asked off|on answered|refused", "said",
//                  "hung", then "result N" (the code returned)
// Without password= or succeed it fails. A conversation that fails ends it with PAM_CONV_ERR.
#include <security/pam_modules.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Log(const char* file, const std::string& line) {
  if (!file) return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// One message through the application's conversation; the answer (malloc'd) or nullptr.
int Talk(pam_handle_t* pamh, int style, const char* text, char** answer) {
  const void* item = nullptr;
  if (pam_get_item(pamh, PAM_CONV, &item) != PAM_SUCCESS || !item) return PAM_CONV_ERR;
  const auto* conv = static_cast<const pam_conv*>(item);
  const pam_message msg{style, text};
  const pam_message* msgs[] = {&msg};
  pam_response* resp = nullptr;
  const int r = conv->conv(1, msgs, &resp, conv->appdata_ptr);
  if (answer) *answer = nullptr;
  if (r != PAM_SUCCESS) return r;
  if (resp) {
    if (answer)
      *answer = resp[0].resp;
    else
      std::free(resp[0].resp);
    std::free(resp);
  }
  return PAM_SUCCESS;
}

int Run(pam_handle_t* pamh, int argc, const char** argv) {
  const char* log = nullptr;
  const char* want = nullptr;
  bool succeed = false, ignore = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "log=", 4) == 0) log = argv[i] + 4;
    if (std::strncmp(argv[i], "password=", 9) == 0) want = argv[i] + 9;
    if (std::strcmp(argv[i], "succeed") == 0) succeed = true;
    if (std::strcmp(argv[i], "ignore") == 0) ignore = true;
  }
  bool answered = false, right = true;
  std::string last;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "ask" || a == "ask_echo") {
      const bool echo = a == "ask_echo";
      char* answer = nullptr;
      const int r = Talk(pamh, echo ? PAM_PROMPT_ECHO_ON : PAM_PROMPT_ECHO_OFF,
                         echo ? "Code: " : "Password: ", &answer);
      Log(log, std::string("asked ") + (echo ? "on " : "off ") +
                   (r == PAM_SUCCESS ? "answered" : "refused"));
      if (r != PAM_SUCCESS) {
        if (!succeed) return PAM_CONV_ERR;
        continue;
      }
      answered = true;
      last = answer ? answer : "";
      right = right && answer && want && std::strcmp(answer, want) == 0;
      std::free(answer);
    } else if (a.rfind("info=", 0) == 0 || a.rfind("error=", 0) == 0) {
      const bool error = a[0] == 'e';
      Talk(pamh, error ? PAM_ERROR_MSG : PAM_TEXT_INFO, a.c_str() + (error ? 6 : 5), nullptr);
      Log(log, "said");
    } else if (a == "hang" || (a.rfind("hang_if=", 0) == 0 && answered && last == a.substr(8))) {
      Log(log, "hung");
      for (;;) pause();
    }
  }
  if (succeed) return PAM_SUCCESS;
  if (ignore) return PAM_IGNORE;
  return answered && right ? PAM_SUCCESS : PAM_AUTH_ERR;
}

}  // namespace

extern "C" {

PAM_EXTERN int pam_sm_authenticate(pam_handle_t* pamh, int, int argc, const char** argv) {
  const char* log = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "log=", 4) == 0) log = argv[i] + 4;
  }
  const int r = Run(pamh, argc, argv);
  Log(log, "result " + std::to_string(r));
  return r;
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t*, int, int, const char**) {
  return PAM_SUCCESS;
}

}  // extern "C"
