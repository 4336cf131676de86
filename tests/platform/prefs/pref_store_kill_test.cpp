// A process killed at random moments while it writes counters and a record leaves a database that
// opens cleanly and holds, for every key, a value between the last acknowledged and the last
// attempted one; a frame's writes land together or not at all.
//
// The test re-runs this test binary as the writer (filter PrefStoreKill.ChildWriter, with the
// folder in GAME_PREFS_KILL_CHILD) and SIGKILLs it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "platform/core/log.h"
#include "platform/prefs/pref_store.h"
#include "support/temp_folder.h"

extern char** environ;

namespace game {
namespace {

constexpr const char* kChildEnv = "GAME_PREFS_KILL_CHILD";
constexpr int kTrials = 100;

std::string RecordFor(int value) { return "i=" + std::to_string(value) + ";" + std::string(3000, 'r'); }

void Note(int fd, char kind, int value) {
  const std::string line = std::string(1, kind) + " " + std::to_string(value) + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(3);
}

// The writer: continues the counter from what is stored, one value per frame, and notes each value
// before it is written ("A") and each value whose frame the store reports committed ("C").
TEST(PrefStoreKill, ChildWriter) {
  const char* folder = std::getenv(kChildEnv);
  if (!folder) GTEST_SKIP() << "runs only as the child of PrefStoreKill.RandomKillsLoseNothingCommitted";
  Log::SetStderrEnabled(false);
  auto store = PrefStore::Open(folder);
  const int fd = open((std::string(folder) + "/journal").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  const int base = store->GetInt("counter", 0);
  Note(fd, 'S', base);
  std::uint64_t acked = 0;
  for (int frame = 1;; ++frame) {
    const int value = base + frame;
    Note(fd, 'A', value);
    store->SetInt("counter", value);
    store->SetInt("double", 2 * value);
    store->SetString("record", RecordFor(value));
    store->EndFrame();
    if (store->committedFrame() != acked) {
      acked = store->committedFrame();
      Note(fd, 'C', base + static_cast<int>(acked));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

struct Journal {
  int start = -1, attempted = -1, acked = -1;
};

Journal ReadJournal(const std::filesystem::path& file) {
  Journal j;
  std::istringstream in(test::ReadFile(file));
  char kind;
  int value;
  while (in >> kind >> value) {
    if (kind == 'S') j.start = j.attempted = j.acked = value;
    if (kind == 'A') j.attempted = value;
    if (kind == 'C') j.acked = value;
  }
  return j;
}

pid_t SpawnChild(const std::filesystem::path& folder) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kChildEnv) + "=" + folder.string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=PrefStoreKill.ChildWriter";
  char* argv[] = {exe.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

TEST(PrefStoreKill, RandomKillsLoseNothingCommitted) {
  if (std::getenv(kChildEnv)) GTEST_SKIP();
  test::TempFolder dir;
  std::mt19937 random(20240611);
  int stored = 0;  // the counter found after the previous trial
  int killedWithWritesInFlight = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::filesystem::remove(dir / "journal");
    const pid_t pid = SpawnChild(dir.path);
    ASSERT_GT(pid, 0);
    // Most kills land while frames are being written and committed; every tenth lands earlier,
    // while the child starts or opens the file.
    if (trial % 10 != 9) {
      for (int i = 0; i < 2000 && ReadJournal(dir / "journal").start < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<>(0, 40000)(random)));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<>(0, 20000)(random)));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";

    const Journal j = ReadJournal(dir / "journal");
    LogCapture log;
    auto store = PrefStore::Open(dir.path);
    ASSERT_TRUE(store->persistent());
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "the file did not open cleanly";
    const int counter = store->GetInt("counter", 0);
    if (j.start < 0) {
      EXPECT_EQ(counter, stored);  // killed before it wrote anything
    } else {
      EXPECT_EQ(j.start, stored);
      EXPECT_GE(counter, j.acked);
      EXPECT_LE(counter, j.attempted);
    }
    if (counter > 0) {
      EXPECT_EQ(store->GetInt("double", 0), 2 * counter);
      EXPECT_EQ(store->GetString("record", ""), RecordFor(counter));
    }
    stored = counter;
    if (j.acked < j.attempted) ++killedWithWritesInFlight;
    if (HasFailure()) break;
  }
  // The trials must have killed the writer while it had writes not yet acknowledged.
  EXPECT_GT(killedWithWritesInFlight, kTrials / 2);
  std::printf("final counter %d, %d kills with writes in flight\n", stored, killedWithWritesInFlight);
}

}  // namespace
}  // namespace game
