// The brace matcher of tools/function-lengths: what it takes for a function, and what not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "functions.h"

namespace {

// Lines count from 1 and last is the line of the closing brace, so a function on a single line has
// first equal to last. The defaulted comparison lets EXPECT_EQ compare whole vectors.
struct Found {
  std::string name;
  int first, last;
  bool operator==(const Found&) const = default;
};

// Copies the matcher's result into the comparable type, in the order reported. The optional flag
// goes straight through to FindFunctions.
std::vector<Found> Find(const std::string& source, bool* unbalanced = nullptr) {
  std::vector<Found> out;
  for (const lengths::Function& f : lengths::FindFunctions(source, unbalanced))
    out.push_back({f.name, f.first, f.last});
  return out;
}

TEST(FunctionLengths, FindsEachFunctionWithItsLines) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<Found> want;
  } cases[] = {
      {"a free function, its head on two lines",
       "int Add(int a,\n        int b) {\n  return a + b;\n}\n",
       {{"Add", 1, 4}}},
      {"namespaces and an out-of-line member",
       "namespace a {\nnamespace {\nvoid F() {}\n}\nvoid B::G() const {\n  if (x) {\n  }\n}\n}\n",
       {{"F", 3, 3}, {"B::G", 5, 8}}},
      {"members defined in their class, after access specifiers",
       "class W : public Base {\n public:\n  W() {}\n\n private:\n  int H(int) override {\n"
       "    return 1;\n  }\n  int x_ = 0;\n};\n",
       {{"W::W", 3, 3}, {"W::H", 6, 8}}},
      {"a constructor with braced member initializers",
       "S::S(int a)\n    : a_{a}, b_{{1, 2}}, c_(a) {\n  Go();\n}\n",
       {{"S::S", 1, 4}}},
      {"lambdas and local classes are the function's own lines",
       "void Run() {\n  auto f = [&] {\n    return 1;\n  };\n  struct L { int M() { return 2; } "
       "};\n}\n",
       {{"Run", 1, 6}}},
      {"braces in comments, strings, characters and raw strings are no code",
       "// void Fake() {\nconst char* s = \"{\";  /* } */\nchar c = '}';\n"
       "const char* r = R\"x(}{)x\";\nvoid Real() {\n  Use(\"}\", '{');\n}\n",
       {{"Real", 5, 7}}},
      {"initializers at namespace scope and enums hold no functions",
       "const int kTable[] = {1, 2};\nenum class Kind : int { kA, kB };\n"
       "auto g = [] { return 0; };\nstd::function<void()> h{};\nvoid After() {}\n",
       {{"After", 5, 5}}},
      {"operators, templates and a destructor",
       "template <class T>\nT Max(T a, T b) {\n  return a < b ? b : a;\n}\n"
       "bool operator==(const P& a, const P& b) { return a.x == b.x; }\n"
       "int F::operator()(int x) { return x; }\nFoo::~Foo() {}\n",
       {{"Max", 1, 4}, {"operator==", 5, 5}, {"F::operator()", 6, 6}, {"Foo::~Foo", 7, 7}}},
      {"both branches of an #if count, the directives do not",
       "#if A\nvoid H() {}\n#else\nvoid H() {\n}\n#endif\n#define OPEN {\n",
       {{"H", 2, 2}, {"H", 4, 5}}},
      {"a digit separator is no character literal",
       "int N() { return 1'000; }\nvoid M() { char c = '{'; }\n",
       {{"N", 1, 1}, {"M", 2, 2}}},
  };
  for (const Case& c : cases) {
    // Starts at the wrong answer, so the check below passes only if FindFunctions really stores
    // false.
    bool unbalanced = true;
    EXPECT_EQ(Find(c.source, &unbalanced), c.want) << c.what;
    EXPECT_FALSE(unbalanced) << c.what;
  }
}

TEST(FunctionLengths, SaysWhenTheBracesDoNotMatch) {
  // One source ends with a brace still open, the other closes one more than it opened; both must
  // raise the flag.
  for (const char* source : {"void F() {\n", "void F() {}\n}\n"}) {
    // Starts at false here, the opposite of the test above, so that a flag left untouched fails.
    bool unbalanced = false;
    Find(source, &unbalanced);
    EXPECT_TRUE(unbalanced) << source;
  }
}

}  // namespace
