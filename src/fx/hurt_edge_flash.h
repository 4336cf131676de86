#pragma once
// HurtEdgeFlash: the first hit the player takes in a level flashes the edges of the screen red, so
// a player still reading the screen learns at once that something hurts (later hits have the
// body's own flash and the health bar). Put it on a UI object whose Edges are images along the
// screen's borders; each image's authored alpha is its share of the flash.

#include <vector>

#include "platform/ui/ui_widgets.h"

namespace game {

class Level;

class HurtEdgeFlash : public Behaviour {
 public:
  void Start() override;
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  // Starts the flash (the first hit of a level calls it).
  void Flash();
  bool flashing() const { return _left > 0; }

  std::vector<Ref<Image>> Edges;
  float Seconds = 0.7f;  // real seconds, rise and fade

 private:
  void Apply(float strength);

  std::vector<float> _alphas;  // each edge's authored alpha
  Ref<Level> _level;           // the level whose first hit is still to come, or was taken
  bool _hitInLevel = false;
  float _lastHp = -1;
  float _left = 0;
};

}  // namespace game
