#pragma once
// TestWorld: a headless world stepped with fixed frame times, with a log capture.

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game::test {

class TestWorld {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  TestWorld() = default;

  // Steps n frames of `seconds` real time each.
  void Step(int n = 1, float seconds = kFrame) {
    for (int i = 0; i < n; ++i) world.Step(seconds);
  }
  // Steps until `seconds` of real time have passed (frames of kFrame).
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kFrame + 0.5f)); }

  LogCapture log;
  World world;
};

// A behaviour that writes each event it receives, with its name, into a shared journal.
class Recorder : public Behaviour {
 public:
  Recorder() = default;
  explicit Recorder(std::vector<std::string>* journalOut, std::string labelText = {})
      : journal(journalOut), label(std::move(labelText)) {}

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override { ++updates; if (noteUpdates) Note("Update"); }
  void LateUpdate() override { ++lateUpdates; if (noteUpdates) Note("LateUpdate"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

  void Note(const char* what) {
    if (journal) journal->push_back((label.empty() ? gameObject().name() : label) + "." + what);
  }

  std::vector<std::string>* journal = nullptr;
  std::string label;
  bool noteUpdates = false;
  int updates = 0, lateUpdates = 0;
};

}  // namespace game::test
