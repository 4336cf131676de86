#pragma once
// TutorArrows: arrows that lead the player from one enemy to the next on a tutorial level. After
// every kill the arrow moves on to the pair after the furthest dead enemy; the last enemy never
// moves it on.

#include <vector>

#include "platform/scene/game_object.h"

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
  void Fields(FieldVisitor& v) override { v("tutors", tutors); }

  // Re-evaluates which arrow shows; called after every enemy death.
  void SwitchArrows();

  std::vector<EnemyTutor> tutors;  // in the order the tutorial leads the player

 private:
  // False (with an error naming this object) for a pair the level author left incomplete.
  bool EnemyDead(std::size_t i) const;
};

}  // namespace game
