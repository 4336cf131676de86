#pragma once
// TeleportAbility: the only way the player's character moves. While the pointer is held, time
// slows, the marker follows the floor under the pointer and the aim line joins the character to
// it; on release within range the coins marked on the way are banked, the departure effect is
// spawned and the character jumps to the stored target. Its presence on a character is what marks
// that character as the player (combat asks for an IPlayerAbility).

#include <vector>

#include "combat/character.h"
#include "combat/i_player_ability.h"
#include "framework/ability.h"
#include "platform/core/layer_set.h"
#include "platform/scene/routine.h"
#include "teleport/i_aim_screen.h"

namespace game {

class LineWay;
class Money;
class TeleportCheck;

class TeleportAbility : public Ability<Character>, public IPlayerAbility {
 public:
  TeleportAbility() = default;
  // A copy starts with no marker and no marked coins of its own.
  TeleportAbility(const TeleportAbility& other);

  void Start() override;
  void Fields(FieldVisitor& v) override;

  // Discards the live marker, if any, so that the next aim creates a new one. Every level load
  // calls it.
  void DestroyTpHandler();
  // Marks every coin between the ability's object and `target`, each once.
  void IsMoneyOnPath(Vec3 target);
  // Spawns the departure effect and moves the character to bufferPointTp.
  void TeleportPlayer();

  // Authored
  Ref<GameObject> TeleportFX;  // departure effect template; the equipped teleport upgrade replaces it
  Ref<LineWay> lineWay;        // the aim line
  Ref<IAimScreen> MainUI;      // the main UI: its tutorial hint is hidden as soon as the player presses
  float TimeScale = 0.2f;      // global time scale while the pointer is held
  float RadiusRange = 2;       // greatest character-to-marker distance that still teleports
  Ref<TeleportCheck> TpPref;   // marker template
  Vec3 TpOffest{0, 0, 0};      // added to the aimed floor point before the downward re-cast
  // Reference pixels (of the 1080 x 1920 canvas) that a finger's aim point sits above the fingertip,
  // so that the finger never covers the marker; the pause panel's switch turns it off.
  float TouchAimOffset = 120;

  Ref<TeleportCheck> _tpHandler;        // the live marker, or none
  LayerSet mask;                        // "Floor", built when the object starts
  LayerSet _moneyMask;                  // "Money", built when the object starts
  Vec3 bufferPointTp{0, 0, 0};          // the stored teleport target
  std::vector<Ref<Money>> _moneyToAdd;  // coins marked for collection, in the order found
  bool Pause = false;                   // while true the aim routine does nothing
  bool _canTp = false;                  // the last range test; decides whether a release teleports

  // True when the last placement left the target behind: the marker, or the character's body on
  // its spot, touches a wall. What the marker shows as blocked.
  bool MarkerBlocked() const { return _markerBlocked; }

 private:
  Routine Aim();
  void AimHeld();
  void AimReleased();
  // Moves the marker (and, while it is clear of walls, the target) onto the floor below `hit`.
  void PlaceMarker(Vec3 hit);
  void BankMarkedCoins();
  // The screen point the aim ray goes through: the pointer, or above the fingertip.
  Vec2 AimPoint() const;
  float PixelsPerReference() const;
  // A release that leaves the character where it stood answers: sound, the marker's echo, a word.
  void AnswerRefusal(Vec3 from);

  bool _markerBlocked = false;
};

}  // namespace game
