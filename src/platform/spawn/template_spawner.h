#pragma once
// TemplateSpawner: puts a copy of a content template under its own object when it starts, so a
// scene file can place characters, ragdolls and effects made as templates. It can then replay the
// copy: the named Animator state, or (without one) the copy's particle effect, every `repeat`
// seconds of game time.

#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/scene/behaviour.h"

namespace game {

class TemplateSpawner final : public Behaviour {
 public:
  std::string templateName;  // the template asset's name; unknown names are logged, nothing spawns
  std::string state;         // Animator state played on the copy when made and at every repeat
  float repeat = 0;          // seconds between replays; 0 plays once. Default 0
  // Animation events the copy raises with nothing here to handle them (a character shown without its
  // abilities); they are not logged as unhandled.
  std::vector<std::string> unhandledEvents;

  // The copy made at Start, or none.
  GameObject* instance() const { return _instance.get(); }

  void Start() override;
  void Update() override;
  void Fields(FieldVisitor& v) override {
    v("template", templateName);
    v("state", state);
    v("repeat", repeat);
    v("unhandledEvents", unhandledEvents);
  }

 private:
  void Replay();
  Ref<GameObject> _instance;
  float _sinceReplay = 0;
};

}  // namespace game
