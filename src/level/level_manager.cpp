#include "level/level_manager.h"

#include <string>

#include "combat/ability_animate.h"
#include "combat/ability_attack_melee.h"
#include "combat/ability_health.h"
#include "combat/character.h"
#include "framework/game_settings.h"
#include "level/escape_level.h"
#include "level/hp_bar.h"
#include "level/level.h"
#include "level/lose_ui.h"
#include "level/main_ui.h"
#include "level/tutor_arrows.h"
#include "level/victory_ui.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/sound_cues.h"
#include "platform/core/log.h"
#include "platform/core/saturating.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"
#include "teleport/teleport_ability.h"

namespace game {

namespace {

TeleportAbility* TeleportOf(const Ref<Character>& player) {
  return player ? player->GetAbility<TeleportAbility>() : nullptr;
}

void SetActive(const Ref<GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

template <class T>
void SetActive(const Ref<T>& component, bool active) {
  if (component) component->gameObject().SetActive(active);
}

// `id`, or when that level failed to load, the next one that did (after the last comes the first);
// -1 when none did.
int LoadedFrom(const std::vector<Ref<Level>>& levels, int id) {
  const int n = static_cast<int>(levels.size());
  for (int k = 0; k < n; ++k)
    if (levels[static_cast<std::size_t>((id + k) % n)]) return (id + k) % n;
  return -1;
}

}  // namespace

LevelManager::LevelManager(const LevelManager& other)
    : Behaviour(other),
      LevelEvents(other),
      Player(other.Player),
      mainUi(other.mainUi),
      InstancePool(other.InstancePool),
      Levels(other.Levels),
      txtLevelize(other.txtLevelize) {}

void LevelManager::Fields(FieldVisitor& v) {
  v("Player", Player);
  v("mainUi", mainUi);
  v("InstancePool", InstancePool);
  v("Levels", Levels);
  v("txtLevelize", txtLevelize);
}

void LevelManager::Awake() {
  if (Instance && Instance.get() != this) {
    world()->Destroy(gameObject());
    return;
  }
  Instance = this;
  LevelEvents::Instance = this;
  world()->DontDestroyOnLoad(gameObject());
}

void LevelManager::Start() {
  if (Instance.get() != this) return;
  ReloadStoredLevel();
}

int LevelManager::GetMoneyCollected() const { return SaturatingSub(SavePrefs::Money(), _moneyCollected); }

// ------------------------------------------------------------------------------------ loading

void LevelManager::ReloadStoredLevel() {
  if (LevelSource* source = Source.get()) {
    if (const Level* level = source->LevelToPlay()) {
      PlayLevel(*level);
      if (TeleportAbility* teleport = TeleportOf(Player)) teleport->Pause = false;
      return;
    }
    // A source with no level to give has let go (Source is none): the main levels go on.
  }
  if (Levels.empty()) {
    Log::Error("LevelManager " + gameObject().Path() + ": no levels to load (Levels is empty)", this);
    return;
  }
  // A store written by a build with more levels, or edited by hand, may name a level this build
  // lacks: play the first one and keep the stored value until the next win, which goes on from
  // the level played.
  int id = SavePrefs::LevelsProgress();
  if (id < 0 || id >= static_cast<int>(Levels.size())) {
    Log::Error("LevelManager: the stored LevelsProgress " + std::to_string(id) + " names no level (there are " +
                   std::to_string(Levels.size()) + "); loading level 0",
               this);
    id = 0;
  }
  SetLevel(id);
  if (TeleportAbility* teleport = TeleportOf(Player)) teleport->Pause = false;
}

void LevelManager::SetLevel(int id) {
  if (id < 0 || id >= static_cast<int>(Levels.size())) {
    Log::Error("LevelManager: SetLevel(" + std::to_string(id) + ") names no level template", this);
    return;
  }
  // A level whose file failed to load is an empty place in the list: the next one is played, and
  // the progress names it, so that its win moves on past the broken one.
  if (const int loaded = LoadedFrom(Levels, id); loaded != id) {
    if (loaded < 0) {
      Log::Error("LevelManager: SetLevel(" + std::to_string(id) +
                     ") names no level template, and no other level loaded: there is nothing to play",
                 this);
      return;
    }
    Log::Error("LevelManager: level " + std::to_string(id + 1) + " failed to load; playing level " +
                   std::to_string(loaded + 1) + " instead",
               this);
    if (SavePrefs::LevelsProgress() == id) SavePrefs::SetLevelsProgress(loaded);
    id = loaded;
  }
  Load(*Levels[id], id);
}

void LevelManager::PlayLevel(const Level& level) { Load(level, -1); }

void LevelManager::Load(const Level& levelTemplate, int id) {
  StartLevel = false;
  TeleportAbility* teleport = TeleportOf(Player);
  if (teleport) teleport->DestroyTpHandler();
  // Gone at the end of the frame, after the new copy exists.
  if (Level* old = _levelHandler.get()) world()->Destroy(old->gameObject());
  // A level left before its end (a restart from the pause panel) counts as lost, so that every
  // start report is closed by one finish before the next start.
  ReportLevelFinished(false);
  Analytics::GameStarted(LevelText());
  _finishOwed = true;
  _playedLevel = id;
  _levelHandler = &world()->Instantiate(levelTemplate);
  if (id == 0 && mainUi) SetActive(mainUi->TutorUi, true);
  for (const Ref<Character>& ragdoll : enemyRagdolls)
    if (ragdoll) ragdoll->gameObject().SetActive(false);
  HideResultScreens();
  RewireButtons();
  _enemyKilled = 0;
  _moneyCollected = SavePrefs::Money();
  SpawnPlayer();
  Level& level = *_levelHandler;
  if (!level.EnemyParent) Log::Error("Level " + level.gameObject().name() + ": no EnemyParent set", &level);
  enemyRest = level.EnemyParent ? level.EnemyParent->childCount() : 0;
  if (txtLevelize)
    txtLevelize->text = Source ? Source->Title() : "Level " + std::to_string(SaturatingAdd(SavePrefs::LevelsText(), 1));
}

std::string LevelManager::LevelText() const {
  return Source ? Source->AnalyticsLevel() : std::to_string(SavePrefs::LevelsText());
}

void LevelManager::HideResultScreens() {
  if (!mainUi) {
    Log::Error("LevelManager " + gameObject().Path() + ": no mainUi set", this);
    return;
  }
  SetActive(mainUi->LoseUi, false);
  SetActive(mainUi->WinUi, false);
}

// The old level's listeners go first: a button clicked once reloads once, however many levels were
// played. The player is revived between the two steps.
void LevelManager::RewireButtons() {
  Button* next = mainUi && mainUi->WinUi ? mainUi->WinUi->NextButton.get() : nullptr;
  Button* restart = mainUi && mainUi->LoseUi ? mainUi->LoseUi->ButtonRestart.get() : nullptr;
  if (next) next->onClick.RemoveAllListeners();
  if (restart) restart->onClick.RemoveAllListeners();
  RevivePlayer();
  // Through a handle: a manager gone before the click leaves the buttons doing nothing.
  const Ref<LevelManager> self(this);
  if (next)
    next->onClick.AddListener([self] {
      if (self) self->ReloadStoredLevel();
    });
  if (restart)
    restart->onClick.AddListener([self] {
      if (self) self->ReloadStoredLevel();
    });
}

void LevelManager::RevivePlayer() {
  AbilityHealth* health = Player ? Player->GetAbility<AbilityHealth>() : nullptr;
  if (health) {
    health->Revive();
    HpBar::ShowBarsOf(*world(), *health);
  } else
    Log::Error("LevelManager " + gameObject().Path() + ": no Player with an AbilityHealth to revive", this);
}

void LevelManager::SpawnPlayer() {
  Level* level = _levelHandler.get();
  if (!level || !level->StartPoint) {
    Log::Error("LevelManager: the current level has no StartPoint", level ? static_cast<Object*>(level) : this);
    return;
  }
  const Vec3 start = level->StartPoint->position();
  if (TeleportAbility* teleport = TeleportOf(Player)) teleport->bufferPointTp = start;
  if (Player) Player->transform().SetPosition(start);
  // The hero faces the way in, not toward the last level's last kill.
  if (AbilityAttackMelee* sword = Player ? Player->GetAbility<AbilityAttackMelee>() : nullptr)
    sword->Face(level->StartPoint->rotation());
}

Transform* LevelManager::LevelParent() const {
  Level* level = _levelHandler.get();
  return level ? &level->transform() : nullptr;
}

Transform* LevelManager::BodyParent() const { return InstancePool ? &InstancePool->transform() : nullptr; }

// ------------------------------------------------------------------------------- kills, loss

void LevelManager::EnemyKilled() {
  Level* level = _levelHandler.get();
  if (!level) return;
  _enemyKilled += 1;
  enemyRest -= 1;
  Transform* enemies = level->EnemyParent.get();
  const int enemyCount = enemies ? enemies->childCount() : 0;
  if (enemies) CollectEnemyRagdolls(*enemies);
  if (_enemyKilled >= enemyCount) OpenExit(*level);
  if (TutorArrows* tutor = level->Tutor.get()) tutor->SwitchArrows();
}

// Dead enemies are only deactivated, so every enemy of the level still answers here.
void LevelManager::CollectEnemyRagdolls(Transform& enemies) {
  enemyRagdolls.clear();
  for (int i = 0; i < enemies.childCount(); ++i) {
    GameObject& enemy = enemies.GetChild(i).gameObject();
    Character* character = enemy.GetComponent<Character>();
    AbilityAnimate* animate = character ? character->GetAbility<AbilityAnimate>() : nullptr;
    if (!animate) {
      Log::Error("Enemy " + enemy.Path() + " has no Character with an AbilityAnimate", &enemy);
      continue;
    }
    enemyRagdolls.push_back(animate->ragdool);
  }
}

void LevelManager::OpenExit(Level& level) {
  WriteWinStats();
  if (level.Escape) {
    level.Escape->gameObject().SetActive(true);
    SoundCues::Play(gameObject(), "ExitOpen");
  } else
    Log::Error("Level " + level.gameObject().name() + ": no exit (Escape) to open", &level);
}

void LevelManager::WriteWinStats() {
  VictoryUi* win = mainUi ? mainUi->WinUi.get() : nullptr;
  if (win && win->TextStats)
    win->TextStats->text = "Enemy: " + std::to_string(_enemyKilled) + "\nMoney: " + std::to_string(GetMoneyCollected());
}

void LevelManager::ReportLevelFinished(bool success) {
  if (!_finishOwed) return;
  _finishOwed = false;
  Analytics::GameFinished(success, static_cast<float>(GetMoneyCollected()), LevelText());
}

void LevelManager::LoseLvl() {
  ReportLevelFinished(false);
  if (TeleportAbility* teleport = TeleportOf(Player)) teleport->Pause = true;
  if (mainUi) SetActive(mainUi->LoseUi, true);
  SoundCues::Play(gameObject(), "Lose");
  GameSettings::Buzz(150);
}

}  // namespace game
