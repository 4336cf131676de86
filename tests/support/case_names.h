#pragma once
// Names for the cases of parameterised suites, so that a run lists "Content/BrokenContentTest.X/
// malformed" and a failure says which case it was, not "GetParam() = 48-byte object <A0-AB ...>".
//
//   INSTANTIATE_TEST_SUITE_P(Content, BrokenContentTest, ValuesIn(kCases), test::CaseNames());
//   void PrintTo(const BrokenCase& c, std::ostream* os) { *os << test::CaseLabel(c); }  // beside BrokenCase
//
// A case's label is its `name`, `label` or `what` field; CaseNames turns it into a test name.
// PrintTo has to sit in the case type's own namespace, where GoogleTest looks for it.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace game::test {

template <class Case>
std::string CaseLabel(const Case& c) {
  if constexpr (requires { c.name; })
    return std::string(c.name);
  else if constexpr (requires { c.label; })
    return std::string(c.label);
  else
    return std::string(c.what);
}

// `text` as a test name: letters and digits kept, every other run of characters one '_'.
inline std::string TestNameOf(const std::string& text) {
  std::string name;
  for (unsigned char ch : text) {
    if (std::isalnum(ch))
      name += static_cast<char>(ch);
    else if (!name.empty() && name.back() != '_')
      name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "unnamed" : name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a label.
struct CaseNames {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return TestNameOf(CaseLabel(info.param));
  }
};

}  // namespace game::test
