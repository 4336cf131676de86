#pragma once
// CombatDemo: plays the combat demo scene without a finger. Once the level is loaded it marks it
// started (as the player's first aim would, so the throwers wake) and every `interval` game
// seconds jumps the player next to the nearest living enemy, clearing the sword's cooldown as a
// teleport does. It sits beside the LevelManager.

#include "platform/scene/behaviour.h"

namespace game {

class Character;

class CombatDemo : public Behaviour {
 public:
  void Start() override { StartRoutine(Run()); }
  void Fields(FieldVisitor& v) override {
    v("interval", interval);
    v("standOff", standOff);
    v("firstJump", firstJump);
  }

  float interval = 1.5f;   // game seconds between jumps
  float standOff = 1.6f;   // distance from the enemy the player lands at, world units
  float firstJump = 1.0f;  // game seconds before the first jump

 private:
  Routine Run();
  // The living enemy of the loaded level nearest to `from`, or null.
  Character* NearestEnemy(Vec3 from) const;
};

}  // namespace game
