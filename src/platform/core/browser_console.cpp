/*
 * Formats a log entry as one line and hands it to the page's console; outside Emscripten builds it
 * compiles to nothing.
 */
#include "platform/core/browser_console.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

namespace game {
namespace {

// 0 console.log, 1 console.warn, 2 console.error.
int ConsoleMethod(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return 0;
    case LogLevel::Warning:
      return 1;
    case LogLevel::Error:
    case LogLevel::Exception:
      return 2;
  }
  return 2;
}

}  // namespace

void WriteBrowserConsole(const LogEntry& e) {
  std::string line = e.level == LogLevel::Exception && e.text.empty() ? "Exception" : e.text;
  // An id of 0 means the entry has no context.
  if (e.contextId != 0) line += " (context: " + e.contextName + " #" + std::to_string(e.contextId) + ")";
  // The script receives `line` as an address in the module's memory, so UTF8ToString turns it into
  // a JavaScript string first.
  EM_ASM(
      {
        var text = UTF8ToString($1);
        if ($0 == 2)
          console.error(text);
        else if ($0 == 1)
          console.warn(text);
        else
          console.log(text);
      },
      ConsoleMethod(e.level), line.c_str());
}

}  // namespace game
#endif
