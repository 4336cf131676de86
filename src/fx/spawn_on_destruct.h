#pragma once
// Spawns an effect where its object was destroyed, except while the application quits.

#include "platform/scene/game_object.h"

namespace game {


class SpawnOnDestruct : public Behaviour {
 public:
  void OnApplicationQuit() override { isQuitting = true; }
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override {
    v("isQuitting", isQuitting);
    v("fxDestruct", fxDestruct);
  }

  bool isQuitting = false;
  Ref<GameObject> fxDestruct;  // a template
};

}  // namespace game
