#pragma once
// ThrowTelegraph: shows where a thrower's next water ball will go. From the moment the thrower
// starts to charge, a reticle on the floor follows its target and a thin line joins the thrower to
// it; the reticle closes in as the charge fills up. When the ball leaves the hand the reticle stays
// on the spot it was thrown at until the ball is gone, so a player who hops away sees it miss.
// Put it on the thrower beside its AbilityBulletAttack; Mark and Line are objects of the thrower
// placed in world space.

#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"

namespace game {

class AbilityBulletAttack;

class ThrowTelegraph : public Behaviour {
 public:
  void LateUpdate() override;
  void Fields(FieldVisitor& v) override;

  // Whether the telegraph shows now, and where its reticle sits.
  bool showing() const;
  Vec3 markPosition() const;

  Ref<AbilityBulletAttack> Attack;  // the thrower's (its sibling when left unset)
  Ref<GameObject> Mark;             // the reticle, a flat shape of radius about 0.5 at scale 1
  Ref<LineRenderer> Line;           // thrower to reticle, along the floor
  Rgba LineColor{0.95f, 0.2f, 0.65f, 0.75f};
  float StartScale = 1.8f;         // the reticle's scale when the charge begins; 1 when it ends
  float LineLift = 0.05f;          // above the floor, world units
  float AfterThrowSeconds = 1.5f;  // longest the reticle waits on the thrown-at spot (game seconds)

 private:
  AbilityBulletAttack* Owner();
  void Hide();

  Vec3 _thrownAt{0, 0, 0};
  float _afterThrow = 0;  // game seconds left on the thrown-at spot
  bool _wasThrowing = false;
};

}  // namespace game
