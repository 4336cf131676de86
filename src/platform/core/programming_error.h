#pragma once
// The one way the host reports a programming error (a caller's mistake, a broken invariant): log it
// as an error naming the context object, assert (debug builds stop where the fault is), then let
// the caller recover — return none, clamp, or ignore the call. Bad content and bad saved data are
// not programming errors: they are logged where they are read and never assert.
//
//   if (!Expect(index < size, "slot index past the end", this)) return nullptr;
//
// Tests install a handler that fails the running test instead of asserting (tests/support/).

#include <string_view>

namespace game {

class Object;

// Logs "Programming error: <what>" with `context`, then runs the handler (default: assert).
void ReportProgrammingError(std::string_view what, const Object* context = nullptr);

// `condition`; when false, reports `what` first. For `if (!Expect(...)) return ...;`.
inline bool Expect(bool condition, std::string_view what, const Object* context = nullptr) {
  if (!condition) ReportProgrammingError(what, context);
  return condition;
}

// Runs after the log line instead of the assert; nullptr restores the assert. Main thread only.
using ProgrammingErrorHandler = void (*)(std::string_view what, const Object* context);
void SetProgrammingErrorHandler(ProgrammingErrorHandler handler);

}  // namespace game
