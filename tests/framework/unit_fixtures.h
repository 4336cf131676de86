#pragma once
// Small units and abilities for the framework's tests; each writes its hooks and events into a
// shared journal as "<object name>.<what>".

#include <string>
#include <vector>

#include "framework/ability.h"
#include "framework/unit.h"
#include "support/test_world.h"

namespace game::test {

class TestUnit : public Unit<TestUnit> {};

class IMarker {
 public:
  virtual ~IMarker() = default;
};

template <class Self>
class JournalAbility : public Ability<TestUnit> {
 public:
  void Construct() override {
    ++constructs;
    Note("Construct");
  }
  void Initialize() override {
    ++initializes;
    Note("Initialize");
  }
  void Dispose() override { Note("Dispose"); }
  void OnActivated() override { Note("OnActivated"); }
  void OnDeactivated() override { Note("OnDeactivated"); }
  // Records the events as well as the hooks.
  void Listen() {
    Activated().Add([this](IAbilityBase&) { Note("Activated"); });
    Deactivated().Add([this](IAbilityBase&) { Note("Deactivated"); });
  }
  void Note(const char* what) {
    if (journal) journal->push_back(gameObject().name() + "." + what);
  }

  std::vector<std::string>* journal = nullptr;
  int constructs = 0;
  int initializes = 0;
};

class AbilityA : public JournalAbility<AbilityA>, public IMarker {};
class AbilityB : public JournalAbility<AbilityB> {};
class AbilityC : public AbilityA {};  // an AbilityA and an IMarker too
class AbilityNever : public JournalAbility<AbilityNever> {};

}  // namespace game::test
