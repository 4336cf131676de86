#pragma once
// Level templates built in code for the level-flow tests: a start point, n enemies (Character with
// health and animation), an inactive exit with a trigger box, and optional tutorial arrows; plus a
// LevelManager wired to the play field's player and screens.

#include <memory>
#include <string>
#include <vector>

#include "combat/ability_animate.h"
#include "level/escape_level.h"
#include "level/game_fixture.h"
#include "level/level.h"
#include "level/level_manager.h"
#include "level/pause_ui.h"
#include "level/tutor_arrows.h"
#include "platform/analytics/analytics.h"
#include "platform/prefs/pref_store.h"

namespace game::test {

struct LevelLayout {
  int enemies = 1;
  int tutorPairs = 0;  // the first tutorPairs enemies get an arrow each
  Vec3 start{0, 0, 0};
};

class LevelField : public PlayField {
 public:
  // A level template named `name`; kept alive by the field.
  Level& AddLevelTemplate(const std::string& name, const LevelLayout& layout) {
    auto root = GameObject::CreateDetached(name);
    Level& level = root->AddComponent<Level>();
    GameObject& start = root->CreateChild("StartPoint");
    start.transform().SetPosition(layout.start);
    level.StartPoint = &start.transform();
    GameObject& enemies = root->CreateChild("EnemyParent");
    level.EnemyParent = &enemies.transform();
    for (int i = 0; i < layout.enemies; ++i) {
      GameObject& e = enemies.CreateChild("Enemy" + std::to_string(i));
      e.SetTag("Enemy");
      e.transform().SetPosition({-4.0f + 2.0f * i, 0, 8});
      e.AddComponent<Character>();
      e.AddComponent<AbilityHealth>()._maxHP = 10;
      e.AddComponent<AbilityAnimate>();
    }
    GameObject& exit = root->CreateChild("Escape");
    exit.transform().SetPosition({0, 0, 12});
    auto& box = exit.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {2, 2, 2};
    level.Escape = &exit.AddComponent<EscapeLevel>();
    exit.SetActive(false);
    if (layout.tutorPairs > 0) {
      GameObject& tutorObject = root->CreateChild("Tutor");
      TutorArrows& tutor = tutorObject.AddComponent<TutorArrows>();
      for (int i = 0; i < layout.tutorPairs; ++i) {
        GameObject& arrow = tutorObject.CreateChild("Arrow" + std::to_string(i));
        arrow.SetActive(false);
        tutor.tutors.push_back({enemies.child(static_cast<std::size_t>(i)).GetComponent<Character>(), &arrow});
      }
      level.Tutor = &tutor;
    }
    templates.push_back(std::move(root));
    return level;
  }

  // The manager, with the given level templates; it loads the stored level when it starts.
  LevelManager& MakeManager(const std::vector<Level*>& levels) {
    GameObject& o = world.CreateGameObject("LevelManager");
    o.SetActive(false);
    LevelManager& m = o.AddComponent<LevelManager>();
    m.Player = player;
    m.mainUi = mainUi;
    m.InstancePool = &world.CreateGameObject("InstancePool");
    for (Level* l : levels) m.Levels.push_back(l);
    m.txtLevelize = &world.CreateGameObject("Title").AddComponent<Text>();
    o.SetActive(true);
    manager = &m;
    return m;
  }

  // Kills every enemy, enters the exit and clicks Next.
  void WinAndGoOn() {
    for (int i = manager->enemyRest; i > 0; --i) manager->EnemyKilled();
    Current().Escape->OnTriggerEnter(PlayerCollider());
    winUi->NextButton->Click();
    Step();
  }
  // The pause panel, made on first use.
  PauseUi& Pause() {
    if (!pause) pause = &world.CreateGameObject("Pause").AddComponent<PauseUi>();
    return *pause;
  }

  Level& Current() const { return *manager->_levelHandler; }
  GameObject& Exit() const { return Current().Escape->gameObject(); }
  Collider& PlayerCollider() const { return *player->gameObject().GetComponent<Collider>(); }

  // The analytics queue as "GameStarted 0" / "GameFinished true 3.0 0" lines.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const StoredEvent& e : store->events()) {
      const std::string json = Analytics::JsonLine(e);
      out.push_back(json.substr(json.find("\"event\"")));
    }
    return out;
  }

  int StartReports() const {
    int n = 0;
    for (const std::string& r : Reports()) n += r.starts_with(R"("event":"GameStarted")");
    return n;
  }

  std::vector<std::unique_ptr<GameObject>> templates;
  LevelManager* manager = nullptr;
  PauseUi* pause = nullptr;
};

}  // namespace game::test
