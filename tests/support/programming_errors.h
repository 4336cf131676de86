#pragma once
// In tests a programming error the host reports (ReportProgrammingError, Expect) fails the running
// test instead of asserting. A test that provokes one on purpose counts them with this scope:
//
//   test::ExpectProgrammingErrors errors;
//   manager.ReportInitialized(o);  // twice
//   EXPECT_EQ(errors.count(), 1);

#include <string>
#include <vector>

namespace game::test {

class ExpectProgrammingErrors {
 public:
  ExpectProgrammingErrors();
  ~ExpectProgrammingErrors();
  ExpectProgrammingErrors(const ExpectProgrammingErrors&) = delete;
  ExpectProgrammingErrors& operator=(const ExpectProgrammingErrors&) = delete;

  int count() const { return static_cast<int>(reports.size()); }
  std::vector<std::string> reports;  // the `what` of each report, in order

 private:
  ExpectProgrammingErrors* _previous;
};

}  // namespace game::test
