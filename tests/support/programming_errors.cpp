#include "support/programming_errors.h"

#include <gtest/gtest.h>

#include "platform/core/programming_error.h"

namespace game::test {
namespace {

ExpectProgrammingErrors* g_expecting = nullptr;

void FailTheTest(std::string_view what, const Object*) {
  if (g_expecting) {
    g_expecting->reports.emplace_back(what);
    return;
  }
  ADD_FAILURE() << "programming error reported: " << what;
}

class ProgrammingErrorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { SetProgrammingErrorHandler(FailTheTest); }
  void TearDown() override { SetProgrammingErrorHandler(nullptr); }
};

[[maybe_unused]] ::testing::Environment* const kProgrammingErrors =
    ::testing::AddGlobalTestEnvironment(new ProgrammingErrorEnvironment);

}  // namespace

ExpectProgrammingErrors::ExpectProgrammingErrors() : _previous(g_expecting) { g_expecting = this; }
ExpectProgrammingErrors::~ExpectProgrammingErrors() { g_expecting = _previous; }

}  // namespace game::test
