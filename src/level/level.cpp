/*
 * A level copy takes the win screen from the manager as it wakes, so LevelManager::Instance must
 * be set before the copy is made.
 */
#include "level/level.h"

#include "level/escape_level.h"
#include "level/level_manager.h"
#include "level/main_ui.h"
#include "level/tutor_arrows.h"
#include "platform/core/log.h"

namespace game {

void Level::Fields(FieldVisitor& v) {
  v("StartPoint", StartPoint);
  v("Escape", Escape);
  v("EnemyParent", EnemyParent);
  v("Tutor", Tutor);
}

void Level::Awake() {
  LevelManager* manager = LevelManager::Instance.get();
  if (!Escape) {
    Log::Error("Level " + gameObject().name() + ": no exit (Escape) set", this);
    return;
  }
  if (!manager || !manager->mainUi) {
    Log::Error("Level " + gameObject().name() + ": no level manager with a mainUi to take the win screen from", this);
    return;
  }
  // A null WinUi passes through here unreported; the exit logs it when the player wins.
  Escape->victoryUi = manager->mainUi->WinUi;
}

}  // namespace game
