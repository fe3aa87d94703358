#pragma once
// The functions defined in a C++ source text and the lines each spans, found by matching its
// braces rather than by compiling it: no compiler flags, no system headers, any backend's files.
//
// What it understands: comments, string, character and raw string literals and preprocessor
// lines hold no code; a brace at namespace or class scope opens a namespace, a class (struct,
// union, enum), a function body or an initializer, told apart by what comes before it; a
// constructor's braced member initializers belong to its head. Everything inside a function
// body (lambdas, local classes) counts as part of that function. Both branches of an #if count.
#include <string>
#include <string_view>
#include <vector>

namespace lengths {

struct Function {
  std::string name;  // qualified by the classes it is defined in: "Win32Window::Handle"
  int first = 0;     // the line its head starts on (1-based)
  int last = 0;      // the line of its closing brace
  int Lines() const { return last - first + 1; }
};

// The functions of `source` in the order their bodies close; `unbalanced` is set when a brace
// is left open or closed too often (a file this reading cannot follow).
std::vector<Function> FindFunctions(std::string_view source, bool* unbalanced = nullptr);

// `source` with comments, literals and preprocessor lines blanked out (newlines kept), so
// that every brace left is one of the code's own.
std::string CodeOnly(std::string_view source);

}  // namespace lengths
