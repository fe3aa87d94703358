#pragma once
// A message box drawn by the toolkit itself: a title, the message and OK. Enter, Escape, OK and
// the close box dismiss it. For backends without a message box of the system's that can be
// relied on.
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/form.h"

namespace vbt {

class MessageForm : public Form {
 public:
  MessageForm(const std::string& title, const std::string& text);
  // The message as laid out, one entry a line, and the button.
  const std::vector<std::unique_ptr<Label>>& Lines() const { return lines_; }
  CommandButton& OkButton() { return ok_; }

 private:
  std::vector<std::unique_ptr<Label>> lines_;
  CommandButton ok_;
};

// Shows the box and runs its messages until it is dismissed; false when it could not be shown.
// The backend keeps other windows' input from their handlers while it shows.
// With above set it shows above topmost windows (a full-screen saver, say).
bool ShowMessageBox(const std::string& title, const std::string& text, bool above = false);
// The box, or where it cannot be shown (too little memory left, say) the text on stderr.
void ShowMessageOrPrint(const std::string& title, const std::string& text);

}  // namespace vbt
