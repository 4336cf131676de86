#pragma once
// CameraCont: makes the camera trail the player's character smoothly, without turning it.
//
// With framing on (MaxDistance above Distance) it also keeps what a fight needs in the picture:
// the character, the nearest enemies and, once open, the exit, clear of the HUD panels listed in
// KeepClear. The camera rests `Distance` behind a point ahead of the character (`offset`, the look
// ahead along the level), slides along the level to keep the floor filling the picture (the level's
// near end under the bottom panel, its far end under the top one), keeps the floor's middle across
// (on a floor wider than the view, the character's side of it), moves across when what it frames
// does not fit there (after a turn of the route), and steps back, up to MaxDistance, only when that
// is not enough. Until the character
// first leaves the level's start it frames every enemy, so a level opens on the whole fight.

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/transform.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class Level;

class CameraCont : public Behaviour {
 public:
  void Update() override;
  void Fields(FieldVisitor& v) override;

  // Puts the camera where it would settle now, without gliding there.
  void Snap();
  // Where the camera is heading this frame: the followed point stepped back along the view.
  Vec3 TargetPosition();

  Ref<Transform> CharacterTransform;
  float Distance = 5;     // how far behind the followed point, along the camera's view
  Vec3 offset{0, 0, 0};   // added to the followed position before stepping back
  float smoothSpeed = 5;  // fraction of the remaining way covered per second of game time

  float MaxDistance = 0;               // framing: the furthest back the camera steps; 0 = no framing
  float FrameRadius = 8;               // framing: live enemies this near the character stay in view
  float BodyHeight = 2;                // framing: how tall a framed character stands
  float ExitHeight = 3;                // framing: how tall the open exit stands (its beam, a pointer over it)
  float Margin = 30;                   // framing: reference pixels kept from a screen edge or a panel
  std::vector<Ref<UiRect>> KeepClear;  // framing: HUD panels at the top and bottom of the screen

 private:
  struct Band;
  void FollowLevel();
  // `everyone`: every live enemy in the overview; false: only the near ones (or the nearest), as
  // after the first hop.
  void CollectPoints(Vec3 hero, bool everyone = true);
  void FindFloor();
  Band ScreenBand();

  Ref<Level> _level;      // the level being framed
  bool _overview = true;  // the character has not left the level's start yet
  bool _snapPending = true;
  bool _floorKnown = false;
  Vec3 _floorMin{0, 0, 0}, _floorMax{0, 0, 0};
  Vec2 _laidOutFor{0, 0};     // the screen size the HUD was last laid out for
  std::vector<Vec3> _points;  // this frame's framed points, reused
};

}  // namespace game
