#pragma once
// ChildProcess: a program started beside the game, with its output thrown away, that the game
// thread asks, without waiting, whether it has ended. Ending the handle ends a program still
// running (and reaps it), so no process outlives its owner for long and none is left a zombie.
// Desktop only: where a build cannot start processes (the web), Start gives none.

#include <optional>
#include <string>
#include <vector>

namespace game {

class ChildProcess {
 public:
  // Starts `program` (a path) with `args`; none when it could not be started (no such program,
  // or a platform without processes), with the reason in `error`.
  static std::optional<ChildProcess> Start(const std::string& program, const std::vector<std::string>& args,
                                           std::string& error);
  // The path of the running program, or empty where it cannot be known.
  static std::string RunningProgram();
  // Whether this platform can start processes at all.
  static bool Supported();

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Its exit code once it has ended (128 + the signal when a signal ended it), none while it runs.
  // Never waits.
  std::optional<int> Poll();
  // The process id while it runs or is not yet reaped, -1 after.
  int pid() const { return _pid; }

 private:
  explicit ChildProcess(int pid) : _pid(pid) {}
  void Kill();

  int _pid = -1;  // -1 once reaped (or moved from)
  std::optional<int> _exitCode;
};

}  // namespace game
