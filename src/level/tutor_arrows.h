#pragma once
// TutorArrows: arrows that lead the player from one enemy to the next on a tutorial level. After
// every kill the arrow moves on to the pair after the furthest dead enemy; the last enemy never
// moves it on. Once the exit opens, every enemy arrow goes and the exit's arrow shows instead.
// An arrow object may hold a "Ring" child: the floor spot where a hop lands beside its enemy (or
// on the exit); Mark() reports it. A level may also carry its lesson as one line of text (`Hint`),
// shown in the HUD from the level's start until the first kill.

#include <optional>
#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class Character;

class TutorArrows : public Behaviour {
 public:
  // One enemy and the arrow that points at it.
  struct EnemyTutor {
    Ref<Character> Enemy;
    Ref<GameObject> TutorArrow;
    void Fields(FieldVisitor& v);
  };

  void Start() override;
  void OnDisable() override;
  void Fields(FieldVisitor& v) override;

  // Re-evaluates which arrow shows; called after every enemy death.
  void SwitchArrows();
  // The world position of the ring that the shown arrow carries, if one shows: where the tutorial
  // asks the player to land now.
  std::optional<Vec3> Mark() const;

  std::vector<EnemyTutor> tutors;  // in the order the tutorial leads the player
  Ref<GameObject> ExitArrow;       // optional: points at the exit once it opens
  std::string Hint;                // optional: the level's lesson in one short line

 private:
  // False (with an error naming this object) for a pair the level author left incomplete.
  bool EnemyDead(std::size_t i) const;
  bool ExitOpen() const;
  void PointAtExit();
  void ShowHint(bool shown);

  Ref<Text> _hintLabel;  // the HUD label that shows Hint, while it does
};

}  // namespace game
