#include "functions.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace lengths {
namespace {

bool IdChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool Space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Blanks s[from, to) but its newlines.
void Blank(std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.size(); ++i) {
    if (s[i] != '\n') s[i] = ' ';
  }
}

// Whether the quote at i ends a number's digits (1'000): a digit separator, no literal.
bool DigitSeparator(const std::string& s, size_t i) {
  size_t j = i;
  while (j > 0 && IdChar(s[j - 1])) --j;
  return j < i && std::isdigit(static_cast<unsigned char>(s[j]));
}

// The end of the quoted literal starting at i (one past its closing quote).
size_t QuotedEnd(const std::string& s, size_t i) {
  const char quote = s[i];
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == '\\') {
      ++j;
    } else if (s[j] == quote || s[j] == '\n') {
      return j + 1;
    }
  }
  return s.size();
}

// Whether the '"' at i opens a raw string: R, u8R, LR, uR or UR right before it.
bool RawStringAt(const std::string& s, size_t i) {
  if (i == 0 || s[i - 1] != 'R') return false;
  size_t j = i - 1;
  while (j > 0 && IdChar(s[j - 1])) --j;
  const std::string prefix = s.substr(j, i - 1 - j);
  return prefix.empty() || prefix == "u8" || prefix == "L" || prefix == "u" || prefix == "U";
}

std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && Space(s[a])) ++a;
  while (b > a && Space(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// What a head (the code between the last statement's end and a brace) says about its brace.
struct HeadShape {
  size_t firstParen = std::string::npos;  // the top-level '(' of the parameter list
  size_t lastClose = std::string::npos;   // the last top-level ')'
  bool assigns = false;                   // a top-level '=' (an initializer)
  bool openParen = false;                 // a '(' left open (the brace is inside an argument)
};

bool SkippedBeforeParen(const std::string& head, size_t paren) {
  size_t e = paren;
  while (e > 0 && Space(head[e - 1])) --e;
  size_t b = e;
  while (b > 0 && IdChar(head[b - 1])) --b;
  const std::string word = head.substr(b, e - b);
  static const char* const kSkip[] = {"alignas",  "decltype", "__attribute__", "__declspec",
                                      "noexcept", "sizeof",   "requires",      "throw"};
  if (word.empty()) {
    // operator(), operator==, ...: the parameters are the group after the operator's name.
    return false;
  }
  return std::any_of(std::begin(kSkip), std::end(kSkip), [&](const char* k) { return word == k; });
}

HeadShape Shape(const std::string& head) {
  HeadShape s;
  int paren = 0, angle = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    size_t p = i;
    while (p > 0 && Space(head[p - 1])) --p;
    const char before = p > 0 ? head[p - 1] : '\0';
    if (c == '(') {
      if (paren == 0 && angle == 0 && s.firstParen == std::string::npos &&
          !SkippedBeforeParen(head, i)) {
        // operator() names itself with its first pair of parentheses.
        const bool callOperator = head.compare(p >= 8 ? p - 8 : 0, 8, "operator") == 0 &&
                                  i + 1 < head.size() && head[i + 1] == ')';
        if (!callOperator) s.firstParen = i;
      }
      ++paren;
    } else if (c == ')') {
      if (paren > 0) --paren;
      if (paren == 0 && angle == 0) s.lastClose = i;
    } else if (paren == 0 && c == '<') {
      const bool shift = i + 1 < head.size() && head[i + 1] == '<';
      const bool isOperator = p >= 8 && head.compare(p - 8, 8, "operator") == 0;
      if (!shift && !isOperator && (IdChar(before) || before == '>')) ++angle;
      if (shift) ++i;
    } else if (paren == 0 && c == '>' && angle > 0 && before != '-') {
      --angle;
    } else if (paren == 0 && angle == 0 && c == '=') {
      const char next = i + 1 < head.size() ? head[i + 1] : '\0';
      const bool comparison =
          next == '=' || before == '=' || before == '!' || before == '<' || before == '>';
      size_t q = i;
      while (q > 0 && !Space(head[q - 1]) && !IdChar(head[q - 1])) --q;
      while (q > 0 && Space(head[q - 1])) --q;
      const bool isOperator = q >= 8 && head.compare(q - 8, 8, "operator") == 0;
      if (!comparison && !isOperator) s.assigns = true;
    }
  }
  s.openParen = paren > 0;
  return s;
}

// Whether the text holds `word` as a whole word outside parentheses and angle brackets.
bool HasTopLevelWord(const std::string& head, const std::string& word) {
  int paren = 0, angle = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '(') ++paren;
    if (c == ')' && paren > 0) --paren;
    if (c == '<') ++angle;
    if (c == '>' && angle > 0) --angle;
    if (paren || angle || head.compare(i, word.size(), word) != 0) continue;
    const bool startsWord = i == 0 || !IdChar(head[i - 1]);
    const size_t end = i + word.size();
    if (startsWord && (end == head.size() || !IdChar(head[end]))) return true;
  }
  return false;
}

// The name before the parameter list: identifiers joined by ::, a destructor's ~, operators.
std::string NameBefore(const std::string& head, size_t paren) {
  size_t e = paren;
  while (e > 0 && Space(head[e - 1])) --e;
  size_t b = e;
  while (b > 0) {
    const char c = head[b - 1];
    if (IdChar(c) || c == ':' || c == '~') {
      --b;
    } else if (c == '>' && b >= 2) {
      // A template's arguments in a qualified name: Foo<T>::Bar.
      int depth = 0;
      size_t k = b;
      while (k > 0) {
        --k;
        if (head[k] == '>') ++depth;
        if (head[k] == '<' && --depth == 0) break;
      }
      if (depth != 0 || k == 0 || !IdChar(head[k - 1])) break;
      b = k;
    } else if (std::string_view("=!<>+-*/%&|^[]()~,").find(c) != std::string_view::npos && b > 0) {
      // operator==, operator(), ...: take the symbols only when "operator" comes before them.
      size_t k = b;
      while (k > 0 &&
             std::string_view("=!<>+-*/%&|^[]()~,").find(head[k - 1]) != std::string_view::npos)
        --k;
      size_t w = k;
      while (w > 0 && Space(head[w - 1])) --w;
      if (w >= 8 && head.compare(w - 8, 8, "operator") == 0) {
        b = w - 8;
        continue;
      }
      break;
    } else {
      break;
    }
  }
  std::string name;
  for (char c : head.substr(b, e - b)) {
    if (!Space(c)) name += c;
  }
  return name;
}

// The head without the access specifiers a class's members may start with.
size_t SkipAccess(const std::string& head, size_t from) {
  for (;;) {
    while (from < head.size() && Space(head[from])) ++from;
    bool skipped = false;
    for (const char* word : {"public", "protected", "private"}) {
      const std::string w = word;
      if (head.compare(from, w.size(), w) != 0) continue;
      size_t k = from + w.size();
      while (k < head.size() && Space(head[k])) ++k;
      if (k < head.size() && head[k] == ':' && (k + 1 >= head.size() || head[k + 1] != ':')) {
        from = k + 1;
        skipped = true;
      }
    }
    if (!skipped) return from;
  }
}

enum class Kind { kNamespace, kClass, kFunction, kOther };

struct Scope {
  Kind kind;
  std::string name;   // a class's, or a function's qualified name
  int firstLine = 0;  // a function's
};

}  // namespace

std::string CodeOnly(std::string_view source) {
  std::string s(source);
  size_t i = 0;
  bool lineStart = true;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      size_t e = i;
      while (e < s.size() && !(s[e] == '\n' && (e == 0 || s[e - 1] != '\\'))) ++e;
      Blank(s, i, e);
      i = e;
      continue;
    }
    if (!Space(c)) lineStart = false;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      size_t e = s.find('\n', i);
      if (e == std::string::npos) e = s.size();
      Blank(s, i, e);
      i = e;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      e = e == std::string::npos ? s.size() : e + 2;
      Blank(s, i, e);
      i = e;
    } else if (c == '"' && RawStringAt(s, i)) {
      const size_t open = s.find('(', i);
      const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
      size_t e = open == std::string::npos ? std::string::npos : s.find(close, open);
      e = e == std::string::npos ? s.size() : e + close.size();
      Blank(s, i, e);
      s[i] = '0';  // an expression still stands there
      i = e;
    } else if (c == '"' || (c == '\'' && !DigitSeparator(s, i))) {
      const size_t e = QuotedEnd(s, i);
      Blank(s, i, e);
      s[i] = '0';
      i = e;
    } else {
      ++i;
    }
  }
  return s;
}

namespace {

// The class's own name in its head: the last plain word before any base list ("final" aside).
std::string ClassName(const std::string& head) {
  size_t colon = 0;
  while (colon < head.size() &&
         !(head[colon] == ':' && (colon + 1 >= head.size() || head[colon + 1] != ':') &&
           (colon == 0 || head[colon - 1] != ':')))
    ++colon;
  std::string words = Trimmed(head.substr(0, colon));
  std::string name;
  for (;;) {
    size_t e = words.size();
    while (e > 0 && !IdChar(words[e - 1])) --e;
    size_t b = e;
    while (b > 0 && (IdChar(words[b - 1]) || words[b - 1] == ':')) --b;
    name = words.substr(b, e - b);
    if (name != "final") break;
    words = Trimmed(words.substr(0, b));
  }
  for (const char* k : {"class", "struct", "union", "enum"}) {
    if (name == k) name.clear();  // an unnamed one
  }
  return name;
}

// What the brace after a head at namespace or class scope opens. An initializer (kOther) leaves
// its head to go on after it: an argument's or a constructor's member's, or a declaration's up
// to its ';'.
Kind Classify(const std::string& head) {
  const HeadShape shape = Shape(head);
  const std::string trimmed = Trimmed(head);
  // The brace of a member initializer (a_{x}) in a constructor's head: ") : a_{" or ", b_{".
  const bool memberInit = shape.lastClose != std::string::npos && !trimmed.empty() &&
                          (IdChar(trimmed.back()) || trimmed.back() == '>') &&
                          head.find(':', shape.lastClose) != std::string::npos && !shape.assigns;
  if (shape.openParen || memberInit) return Kind::kOther;
  if (HasTopLevelWord(head, "namespace") || HasTopLevelWord(head, "extern"))
    return Kind::kNamespace;
  if (shape.assigns) return Kind::kOther;
  if (shape.firstParen != std::string::npos) return Kind::kFunction;
  for (const char* k : {"class", "struct", "union", "enum"}) {
    if (HasTopLevelWord(head, k)) return Kind::kClass;
  }
  return Kind::kOther;
}

}  // namespace

std::vector<Function> FindFunctions(std::string_view source, bool* unbalanced) {
  const std::string code = CodeOnly(source);
  std::vector<Function> found;
  std::vector<Scope> stack;
  size_t headStart = 0;
  int line = 1;
  bool bad = false;
  // Inside a function body or an initializer, braces only nest.
  auto inBody = [&] {
    return std::any_of(stack.begin(), stack.end(), [](const Scope& s) {
      return s.kind == Kind::kFunction || s.kind == Kind::kOther;
    });
  };
  auto qualifier = [&] {
    std::string q;
    for (const Scope& s : stack) {
      if (s.kind == Kind::kClass && !s.name.empty()) q += s.name + "::";
    }
    return q;
  };
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\n') ++line;
    if (c == ';' && !inBody()) {
      headStart = i + 1;
    } else if (c == '{' && inBody()) {
      stack.push_back({Kind::kOther, "", 0});
    } else if (c == '{') {
      const size_t from = SkipAccess(code, headStart);
      const std::string head = code.substr(from, i - from);
      const Kind kind = Classify(head);
      Scope scope{kind, "", 0};
      if (kind == Kind::kFunction) {
        // From the line its head's first word is on.
        const size_t lead = head.find_first_not_of(" \t\r\n");
        scope.firstLine =
            line - static_cast<int>(std::count(head.begin() + lead, head.end(), '\n'));
        scope.name = qualifier() + NameBefore(head, Shape(head).firstParen);
      } else if (kind == Kind::kClass) {
        scope.name = ClassName(head);
      }
      if (kind == Kind::kNamespace || kind == Kind::kClass) headStart = i + 1;
      stack.push_back(scope);
    } else if (c == '}') {
      if (stack.empty()) {
        bad = true;
        headStart = i + 1;
        continue;
      }
      const Scope s = stack.back();
      stack.pop_back();
      if (s.kind == Kind::kFunction) found.push_back({s.name, s.firstLine, line});
      // A body, a class or a namespace closed: what follows is a new head. An initializer's
      // brace leaves its declaration to go on (a head) or to end at its ';'.
      if (s.kind != Kind::kOther && !inBody()) headStart = i + 1;
    }
  }
  if (!stack.empty()) bad = true;
  if (unbalanced) *unbalanced = bad;
  return found;
}

}  // namespace lengths
