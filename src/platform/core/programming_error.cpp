/*
 * Logs each reported error, then passes it to one process-wide handler, or asserts while none is
 * installed.
 */
#include "platform/core/programming_error.h"

#include <cassert>

#include "platform/core/log.h"

namespace game {
namespace {

ProgrammingErrorHandler& Handler() {
  static ProgrammingErrorHandler handler = nullptr;
  return handler;
}

}  // namespace

void ReportProgrammingError(std::string_view what, const Object* context) {
  Log::Error(fmt::format("Programming error: {}", what), context);
  if (ProgrammingErrorHandler h = Handler()) {
    h(what, context);
    // A handler that returns skips the assert, so the caller carries on and recovers.
    return;
  }
  assert(false && "programming error; see the log");
}

void SetProgrammingErrorHandler(ProgrammingErrorHandler handler) { Handler() = handler; }

}  // namespace game
