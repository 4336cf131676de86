#pragma once
// Gives its own rigid body one push opposite to its forward axis when it starts.

#include "platform/scene/game_object.h"

namespace game {

class AddForceTo : public Behaviour {
 public:
  void Start() override;
  void Fields(FieldVisitor& v) override { v("force", force); }

  float force = 0;  // strength of the push, newtons over one physics step
};

}  // namespace game
