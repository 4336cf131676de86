#include "level/tutor_arrows.h"

#include "combat/ability_health.h"
#include "combat/character.h"
#include "level/escape_level.h"
#include "level/level.h"
#include "level/main_ui.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"
#include "platform/ui/ui_widgets.h"

namespace game {

namespace {

void SetShown(const Ref<GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

void TutorArrows::EnemyTutor::Fields(FieldVisitor& v) {
  v("Enemy", Enemy);
  v("TutorArrow", TutorArrow);
}

void TutorArrows::Fields(FieldVisitor& v) {
  v("tutors", tutors);
  v("ExitArrow", ExitArrow);
  v("Hint", Hint);
}

void TutorArrows::Start() {
  ShowHint(true);
  if (tutors.empty()) {
    Log::Error("TutorArrows " + gameObject().Path() + ": no enemy/arrow pairs (tutors is empty)", this);
    return;
  }
  SetShown(tutors[0].TutorArrow, true);
}

// The level copy goes (a reload, the next level): its line goes with it.
void TutorArrows::OnDisable() { ShowHint(false); }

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
  ShowHint(false);
  // The count is read again at every step, as the pairs may change while the arrows switch.
  for (std::size_t i = 0; i + 1 < tutors.size(); ++i) {
    if (!EnemyDead(i)) continue;
    SetShown(tutors[i + 1].TutorArrow, true);
    for (std::size_t j = 0; j < tutors.size(); ++j)
      if (j != i + 1) SetShown(tutors[j].TutorArrow, false);
  }
  // The last kill opens the exit before the arrows switch: nothing is left to point at but the way out.
  if (ExitOpen()) PointAtExit();
}

bool TutorArrows::ExitOpen() const {
  const Level* level = gameObject().GetComponentInParent<Level>();
  return level && level->Escape && level->Escape->gameObject().activeInHierarchy();
}

void TutorArrows::PointAtExit() {
  for (const EnemyTutor& pair : tutors) SetShown(pair.TutorArrow, false);
  SetShown(ExitArrow, true);
}

std::optional<Vec3> TutorArrows::Mark() const {
  auto ringOf = [](const Ref<GameObject>& arrow) -> std::optional<Vec3> {
    if (!arrow || !arrow->activeInHierarchy()) return std::nullopt;
    const Transform* ring = arrow->transform().Find("Ring");
    if (!ring || !ring->gameObject().activeInHierarchy()) return std::nullopt;
    return ring->position();
  };
  if (auto exit = ringOf(ExitArrow)) return exit;
  for (const EnemyTutor& pair : tutors)
    if (auto ring = ringOf(pair.TutorArrow)) return ring;
  return std::nullopt;
}

void TutorArrows::ShowHint(bool shown) {
  if (Hint.empty()) return;
  if (shown) {
    MainUi* ui = world()->FindObjectOfType<MainUi>();
    _hintLabel = ui ? ui->LevelHint : Ref<Text>();
    if (!_hintLabel) {
      Log::Error("TutorArrows " + gameObject().Path() + ": no MainUi with a LevelHint to show the hint in", this);
      return;
    }
    _hintLabel->text = Hint;
    _hintLabel->gameObject().SetActive(true);
    return;
  }
  // The next level's line may already have taken the label: hide only our own.
  if (_hintLabel && _hintLabel->text == Hint) _hintLabel->gameObject().SetActive(false);
  _hintLabel = nullptr;
}

}  // namespace game
