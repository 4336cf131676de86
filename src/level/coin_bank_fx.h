#pragma once
// CoinBankFx: on a coin, plays `fxBanked` where the coin was when the teleport banks it (the coin's
// Money says so as it goes); coins that go with their level, or with the game at quit, play nothing. The
// effect comes from the instance pool without a parent, so it outlives the level; it goes back by
// its own means (DestroyDelay).

#include "platform/scene/game_object.h"

namespace game {

class CoinBankFx : public Behaviour {
 public:
  void OnApplicationQuit() override { _quitting = true; }
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override {
    v("fxBanked", fxBanked);
    v("offset", offset);
  }

  Ref<GameObject> fxBanked;  // a template: the coins flying to the counter
  Vec3 offset{0, 0.5f, 0};   // from the coin's origin to where the effect starts

 private:
  bool _quitting = false;
};

}  // namespace game
