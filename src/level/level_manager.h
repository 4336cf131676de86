#pragma once
// LevelManager: the level flow. It loads a copy of a level template, places and revives the player,
// counts the kills, opens the exit and writes the win statistics on the last kill, shows the lose
// screen when the player dies, points the result screens' buttons at a reload of the stored level,
// shows the level title, and reports level starts and losses to analytics. One instance is
// registered; a second one removes its own object.

#include <string>
#include <vector>

#include "framework/level_events.h"
#include "level/level_source.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class Character;
class Level;
class MainUi;

class LevelManager : public Behaviour, public LevelEvents {
 public:
  LevelManager() = default;
  // A copy holds no level of its own and no ragdoll doubles.
  LevelManager(const LevelManager& other);

  static inline Ref<LevelManager> Instance;

  void Awake() override;
  // Loads the level that the stored progress names.
  void Start() override;
  void Fields(FieldVisitor& v) override;

  // Loads level `id` of Levels: the old copy goes at the end of the frame, the player is revived and
  // placed on the new start point, the screens are hidden and the buttons re-pointed.
  void SetLevel(int id);
  // Loads `level`, a level template that is not one of Levels (a generated one), as SetLevel does,
  // without the first level's tutorial hint.
  void PlayLevel(const Level& level);
  // Places the player on the current level's start point.
  void SpawnPlayer();
  // An enemy died: counts it and, once every enemy of the level is dead, opens the exit.
  void EnemyKilled() override;
  // The player died: reports the loss, pauses the teleport and shows the lose screen.
  void LoseLvl() override;
  bool LevelStarted() const override { return StartLevel; }
  void MarkLevelStarted() override { StartLevel = true; }
  // The current level copy's transform, or null.
  Transform* LevelParent() const override;
  // InstancePool's transform, or null.
  Transform* BodyParent() const override;
  // Coins gained since the current level was loaded.
  int GetMoneyCollected() const;
  // Tells analytics that the current level finished: the coins gained and the level text. Each
  // start report gets exactly one finish: a second call for the same level does nothing, and a
  // level left unfinished (a restart from the pause panel) is reported lost by the next load.
  void ReportLevelFinished(bool success);
  // Writes the win statistics on the win screen: the kills and the coins gained so far.
  void WriteWinStats();
  // Loads the level that the stored progress names (the first level when it names none) and
  // resumes the teleport: the result buttons and the pause panel's restart.
  void ReloadStoredLevel();
  // Index in Levels of the level loaded last; -1 before the first load. A win advances the
  // progress from it, so a stored progress that named no level goes on from the level played.
  int PlayedLevel() const { return _playedLevel; }
  Level* GetLevelHandl() const { return _levelHandler.get(); }

  Ref<Character> Player;                      // the player's character
  Ref<MainUi> mainUi;                         // the screens
  Ref<GameObject> InstancePool;               // parent of the player's ragdoll body
  std::vector<Ref<Level>> Levels;             // level templates; the stored progress indexes it
  int _enemyKilled = 0;                       // kills since the current level was loaded
  int enemyRest = 0;                          // enemies of the current level still alive
  Ref<Level> _levelHandler;                   // the copy of the current level
  int _moneyCollected = 0;                    // coin balance when the current level was loaded
  Ref<Text> txtLevelize;                      // the level title
  std::vector<Ref<Character>> enemyRagdolls;  // ragdoll doubles of the current level's enemies
  bool StartLevel = false;                    // set by the first marker of the level; ranged enemies wait for it
  Ref<LevelSource> Source;                    // where levels come from instead of Levels (endless mode); none: Levels

 private:
  void HideResultScreens();
  void RewireButtons();
  void RevivePlayer();
  void CollectEnemyRagdolls(Transform& enemies);
  void OpenExit(Level& level);
  void Load(const Level& level, int id);
  std::string LevelText() const;  // the level as the analytics reports name it

  int _playedLevel = -1;
  bool _finishOwed = false;  // a start was reported and its finish not yet
};

}  // namespace game
