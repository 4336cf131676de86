#include "level/escape_level.h"

#include <string>

#include "combat/character.h"
#include "framework/game_settings.h"
#include "level/level_manager.h"
#include "level/victory_ui.h"
#include "platform/audio/sound_cues.h"
#include "platform/core/saturating.h"
#include "platform/physics/collider.h"
#include "save/save_prefs.h"
#include "teleport/teleport_ability.h"

namespace game {

void EscapeLevel::Fields(FieldVisitor& v) { v("victoryUi", victoryUi); }

void EscapeLevel::OnTriggerEnter(Collider& other) {
  Character* character = other.gameObject().GetComponent<Character>();
  TeleportAbility* teleport = character ? character->GetAbility<TeleportAbility>() : nullptr;
  if (!teleport) return;  // only the player wins
  LevelManager* manager = LevelManager::Instance.get();
  if (LevelSource* source = manager ? manager->Source.get() : nullptr) {
    // A level from elsewhere (endless mode) counts its own wins; the main levels' progress stays.
    manager->ReportLevelFinished(true);
    source->LevelWon();
  } else {
    const int levels = manager ? static_cast<int>(manager->Levels.size()) : 0;
    // On from the level played: a stored progress that named no level loaded the first one.
    const int played = manager ? manager->PlayedLevel() : -1;
    const int progress = played >= 0 ? played : SavePrefs::LevelsProgress();
    SavePrefs::SetLevelsProgress(progress >= 0 && progress < levels - 1 ? progress + 1 : 0);
    // The same level text as this level's start report: the count before this win.
    if (manager) manager->ReportLevelFinished(true);
    SavePrefs::SetLevelsText(SaturatingAdd(SavePrefs::LevelsText(), 1));
  }
  teleport->Pause = true;
  SoundCues::Play(gameObject(), "Win");
  GameSettings::Buzz(60);
  if (victoryUi) {
    // Again now: coins banked between the last kill and the exit count too.
    if (manager) manager->WriteWinStats();
    victoryUi->gameObject().SetActive(true);
  } else
    Log::Error("EscapeLevel " + gameObject().Path() + ": no win screen (victoryUi) to show", this);
}

}  // namespace game
