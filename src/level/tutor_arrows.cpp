#include "level/tutor_arrows.h"

#include "combat/ability_health.h"
#include "combat/character.h"
#include "platform/core/log.h"

namespace game {

void TutorArrows::EnemyTutor::Fields(FieldVisitor& v) {
  v("Enemy", Enemy);
  v("TutorArrow", TutorArrow);
}

void TutorArrows::Start() {
  if (tutors.empty()) {
    Log::Error("TutorArrows " + gameObject().Path() + ": no enemy/arrow pairs (tutors is empty)", this);
    return;
  }
  if (tutors[0].TutorArrow) tutors[0].TutorArrow->SetActive(true);
}

bool TutorArrows::EnemyDead(std::size_t i) const {
  Character* enemy = tutors[i].Enemy.get();
  AbilityHealth* health = enemy ? enemy->GetAbility<AbilityHealth>() : nullptr;
  if (!health) {
    Log::Error("TutorArrows " + gameObject().Path() + ": pair " + std::to_string(i) + " has no enemy with health",
               this);
    return false;
  }
  return health->HP() <= 0;
}

void TutorArrows::SwitchArrows() {
  // The count is read again at every step, as the pairs may change while the arrows switch.
  for (std::size_t i = 0; i + 1 < tutors.size(); ++i) {
    if (!EnemyDead(i)) continue;
    if (tutors[i + 1].TutorArrow) tutors[i + 1].TutorArrow->SetActive(true);
    for (std::size_t j = 0; j < tutors.size(); ++j)
      if (j != i + 1 && tutors[j].TutorArrow) tutors[j].TutorArrow->SetActive(false);
  }
}

}  // namespace game
