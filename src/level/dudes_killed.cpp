/*
 * Copies enemyRest into the label every frame; with either reference unset, the text stays as it
 * was.
 */
#include "level/dudes_killed.h"

#include <string>

#include "level/level_manager.h"

namespace game {

void DudesKilled::Fields(FieldVisitor& v) {
  v("txt", txt);
  v("lvlMa", lvlMa);
}

void DudesKilled::Update() {
  if (txt && lvlMa) txt->text = std::to_string(lvlMa->enemyRest);
}

}  // namespace game
