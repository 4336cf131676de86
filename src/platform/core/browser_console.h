#pragma once
// The web build's log lines go to the page's console at their level, so the browser's console
// can filter them: info to console.log, warnings to console.warn, errors and exceptions to
// console.error. The log's default sink calls this in the web build instead of writing to stderr
// (which the page would show as errors, whatever the level).

#include "platform/core/log.h"

namespace game {

// Writes one entry, with its context, to the console method of its level. Web build only.
void WriteBrowserConsole(const LogEntry& entry);

}  // namespace game
