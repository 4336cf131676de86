/*
 * Starts a program with posix_spawn and follows it by process id until it is reaped; the web build
 * gets bodies that start nothing. The state is _pid and _exitCode: while _pid is not -1 there is a
 * child to wait for, and whoever reaps it or takes it over sets the old _pid to -1. Poll collects
 * the end without blocking, while the destructor and move assignment go through Kill, which blocks
 * until the child is gone.
 */
#include "platform/core/child_process.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace game {

#if defined(__EMSCRIPTEN__)

bool ChildProcess::Supported() { return false; }
std::string ChildProcess::RunningProgram() { return {}; }
std::optional<ChildProcess> ChildProcess::Start(const std::string&, const std::vector<std::string>&,
                                                std::string& error) {
  error = "this platform starts no processes";
  return std::nullopt;
}
std::optional<int> ChildProcess::Poll() { return _exitCode; }
void ChildProcess::Kill() {}

#else

bool ChildProcess::Supported() { return true; }

std::string ChildProcess::RunningProgram() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::optional<ChildProcess> ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                                std::string& error) {
  std::vector<std::string> all;
  all.reserve(args.size() + 1);
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  // posix_spawn wants a null-terminated array of mutable pointers. They point into the strings of
  // `all`, which must stay unchanged until the call returns.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its output is of no use to the game; its input is none.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The error number is the return value, not errno, and `program` is taken as a path without a
  // search of PATH.
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    error = program + ": " + std::strerror(failed);
    return std::nullopt;
  }
  return ChildProcess(static_cast<int>(pid));
}

std::optional<int> ChildProcess::Poll() {
  // A reaped id is not waited on again, as the system may reuse it.
  if (_exitCode || _pid < 0) return _exitCode;
  int status = 0;
  const pid_t done = waitpid(_pid, &status, WNOHANG);
  // With WNOHANG, 0 means still running.
  if (done == 0) return std::nullopt;
  if (done < 0 && errno == EINTR) return std::nullopt;
  _pid = -1;
  // A normal exit gives its own code; a child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
  if (done < 0)
    _exitCode = 127;  // reaped by someone else: its outcome is unknown, which reads as a failure
  else
    _exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return _exitCode;
}

void ChildProcess::Kill() {
  if (_pid < 0) return;
  kill(_pid, SIGKILL);
  int status = 0;
  // Reaps the child so that no zombie stays, and waits again when a signal interrupts the call.
  while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
  }
  _pid = -1;
}

#endif

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : _pid(std::exchange(other._pid, -1)), _exitCode(other._exitCode) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far must end before its id is overwritten, or nothing could reap it.
    Kill();
    _pid = std::exchange(other._pid, -1);
    _exitCode = other._exitCode;
  }
  return *this;
}

ChildProcess::~ChildProcess() { Kill(); }

}  // namespace game
