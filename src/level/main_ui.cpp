/*
 * Names the screen and panel references so that a field visitor can reach them.
 */
#include "level/main_ui.h"

#include "level/lose_ui.h"
#include "level/victory_ui.h"

namespace game {

void MainUi::Fields(FieldVisitor& v) {
  v("LoseUi", LoseUi);
  v("WinUi", WinUi);
  v("StoreUi", StoreUi);
  v("TutorUi", TutorUi);
  v("GameUi", GameUi);
  v("LevelHint", LevelHint);
}

}  // namespace game
