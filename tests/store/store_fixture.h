#pragma once
// A headless world with an in-memory preference store, the save managers, upgrade definitions
// built in code (registered in the game's asset registry under "Test..." names), and characters
// built in code: a body with a skinned mesh, a sword holder, AbilityUpgrade and AbilityVisual.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/game_types.h"
#include "combat/character.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/assets/assets.h"
#include "platform/render/mesh_filter.h"
#include "platform/ui/ui_widgets.h"
#include "save/player_save.h"
#include "save/save_fixture.h"
#include "save/save_manager.h"
#include "save/save_prefs.h"
#include "save/store_save.h"
#include "store/ability_upgrade.h"
#include "store/ability_visual.h"
#include "store/upgrade.h"

namespace game::test {

// The test upgrades: swords "TestSword0..3", skins "TestSkin0..3", effects "TestTp0..1" (costing 10 × (i + 1)),
// and a free effect "TestTpFree".
class TestUpgrades {
 public:
  static constexpr int kSwords = 4, kSkins = 4, kTps = 2;

  // Adds the definitions to Assets::Get() unless they are there (a content load forgets them).
  static void Ensure() {
    static TestUpgrades defs;
    for (int i = 0; i < kSwords; ++i) defs.Add<UpgradeSword>("TestSword" + std::to_string(i), i, i);
    for (int i = 0; i < kSkins; ++i) defs.Add<UpgradeHero>("TestSkin" + std::to_string(i), i, kSwords + i);
    for (int i = 0; i < kTps; ++i) defs.Add<UpgradeTp>("TestTp" + std::to_string(i), i, kSwords + kSkins + i);
    defs.Add<UpgradeTp>("TestTpFree", -1, kSwords + kSkins + kTps);
  }
  static AssetRef<Upgrade> Get(const std::string& name) { return PlayerSave::GetConfUpgrade(name); }
  static AssetRef<Upgrade> Sword(int i) { return Get("TestSword" + std::to_string(i)); }
  static AssetRef<Upgrade> Skin(int i) { return Get("TestSkin" + std::to_string(i)); }
  static AssetRef<Upgrade> Tp(int i) { return Get("TestTp" + std::to_string(i)); }
  // The icon of test upgrade number `i` of all (swords, then skins, then effects).
  static Sprite* Icon(int i) { return &Icons()[i]; }
  // The mesh a test sword or skin shows.
  static Mesh* SwordMesh(int i) { return &Meshes()[i]; }
  static Mesh* SkinMesh(int i) { return &Meshes()[kSwords + i]; }

 private:
  static std::vector<Sprite>& Icons() {
    static std::vector<Sprite> icons(kSwords + kSkins + kTps + 1);
    return icons;
  }
  static std::vector<Mesh>& Meshes() {
    static std::vector<Mesh> meshes(kSwords + kSkins);
    return meshes;
  }
  template <class T>
  void Add(const std::string& name, int i, int icon) {
    if (Assets::Get().Find<Upgrade>("upgrade", name)) return;
    auto u = std::make_unique<T>();
    u->name = name;
    u->Icon = AssetRef<Sprite>(Icon(icon), "Icon" + name);
    u->Cost = 10 * (i + 1);
    u->ColorCell = {0.1f * std::max(i, 0), 0.5f, 1, 1};
    if constexpr (std::is_same_v<T, UpgradeSword>) u->SwordMesh = AssetRef<Mesh>(SwordMesh(i), "Mesh" + name);
    if constexpr (std::is_same_v<T, UpgradeHero>) u->HeroMesh = AssetRef<Mesh>(SkinMesh(i), "Mesh" + name);
    Assets::Get().Add<Upgrade>("upgrade", name, std::unique_ptr<Upgrade>(std::move(u)));
  }
};

// The parts of a character built by MakeCharacter.
struct TestCharacter {
  Character* unit = nullptr;
  AbilityUpgrade* upgrades = nullptr;
  AbilityVisual* visual = nullptr;
  SkinnedMeshRenderer* body = nullptr;
  MeshFilter* sword = nullptr;
};

class StoreFixture : public SaveFixture {
 public:
  StoreFixture() {
    RegisterAllTypes();
    TestUpgrades::Ensure();
  }

  // SaveManager, SavePrefs (with a coin label), PlayerSave (for `player`) and StoreSave.
  void MakeManagers(Character* player) {
    GameObject& o = tw.world.CreateGameObject("Saves");
    o.AddComponent<SaveManager>();
    o.AddComponent<SavePrefs>().MoneyText = &o.AddComponent<Text>();
    o.AddComponent<StoreSave>();
    // PlayerSave starts with the next frame, after Player is set.
    o.AddComponent<PlayerSave>().Player = player;
  }

  // A character with the authored equipment `authored`; `extra` adds components to the root
  // before the unit collects its abilities.
  template <class Extra = void (*)(GameObject&)>
  TestCharacter MakeCharacter(
      const std::string& name, std::vector<AbilityUpgrade::UpgradeData> authored = {},
      Extra extra = [](GameObject&) {}) {
    TestCharacter c;
    GameObject& root = tw.world.CreateGameObject(name);
    root.SetActive(false);
    c.body = &tw.world.CreateGameObject("Body", &root.transform()).AddComponent<SkinnedMeshRenderer>();
    c.sword = &tw.world.CreateGameObject("Sword", &root.transform()).AddComponent<MeshFilter>();
    c.upgrades = &root.AddComponent<AbilityUpgrade>();
    c.upgrades->UpgradesList = std::move(authored);
    c.visual = &root.AddComponent<AbilityVisual>();
    c.visual->Visuals = {{TypesUpgrades::Sword, {}, c.sword}, {TypesUpgrades::Skin, c.body, {}}};
    extra(root);
    c.unit = &root.AddComponent<Character>();
    root.SetActive(true);
    return c;
  }
};

}  // namespace game::test
