#pragma once
// Puts a copy of a template under its object when the object starts (a template placed in a scene).

#include "platform/scene/game_object.h"

namespace game {

class SpawnOnStart : public Behaviour {
 public:
  void Start() override;
  void Fields(FieldVisitor& v) override { v("original", original); }

  Ref<GameObject> original;  // a template
};

}  // namespace game
