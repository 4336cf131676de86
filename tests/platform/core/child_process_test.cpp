// A program started beside the game: its exit code (or the signal that ended it) is read without
// waiting, a program that cannot start says why, and dropping the handle of one still running ends
// it and reaps it.

#include "platform/core/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace game {
namespace {

std::optional<int> WaitForExit(ChildProcess& child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto code = child.Poll()) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

TEST(ChildProcess, ReadsTheExitCodeOrTheSignalWithoutWaiting) {
  struct Case {
    const char* script;
    int code;
  };
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -9 $$", 128 + 9}}) {
    SCOPED_TRACE(c.script);
    std::string error;
    auto child = ChildProcess::Start("/bin/sh", {"-c", c.script}, error);
    ASSERT_TRUE(child) << error;
    EXPECT_EQ(WaitForExit(*child), c.code);
    EXPECT_EQ(child->Poll(), c.code) << "asked again, the same answer";
  }
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy) {
  std::string error;
  EXPECT_FALSE(ChildProcess::Start("/no/such/program", {}, error));
  EXPECT_NE(error.find("/no/such/program"), std::string::npos) << error;
  EXPECT_NE(ChildProcess::RunningProgram(), "");
}

TEST(ChildProcess, DroppingTheHandleEndsAProgramStillRunning) {
  std::string error;
  auto child = ChildProcess::Start("/bin/sh", {"-c", "sleep 60"}, error);
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->Poll(), std::nullopt);
  const int pid = child->pid();
  ChildProcess moved = std::move(*child);
  child.reset();
  EXPECT_EQ(moved.Poll(), std::nullopt) << "the move kept it running";
  { ChildProcess gone = std::move(moved); }
  EXPECT_EQ(kill(pid, 0), -1) << "ended and reaped: no such process";
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace game
