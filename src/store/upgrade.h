#pragma once
// Upgrade definitions: one item the player can equip — a sword, a skin (the character's body) or a
// teleport effect. Each is a content asset, one file per upgrade under assets/upgrades/, whose
// file stem is its asset name and its identity in save records:
//
//   {"type": "UpgradeSword", "Type": "Sword", "Icon": "sprite:IconKatana", "ColorCell": [r, g, b, a],
//    "Cost": 40, "SwordMesh": "mesh:Katana"}
//
// "type" picks the class (UpgradeSword, UpgradeHero, UpgradeTp); "Type" may be left out and then
// follows the class, and a "Type" that disagrees with the class leaves the definition out with an
// error. Definitions are read-only while the game runs and live as long as the asset registry.

#include <string>

#include "platform/core/asset_ref.h"
#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/mesh.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "save/types_upgrades.h"

namespace game {

class Assets;

class Upgrade {
 public:
  virtual ~Upgrade() = default;

  std::string name;  // the asset name ("upgrade:<name>"), the identity in save records
  TypesUpgrades Type = TypesUpgrades::Sword;
  AssetRef<Sprite> Icon;       // the picture of the store cell
  Rgba ColorCell{1, 1, 1, 1};  // the colour of the store cell
  int Cost = 0;                // price in coins

  virtual void Fields(FieldVisitor& v) {
    v("Type", Type);
    v("Icon", Icon);
    v("ColorCell", ColorCell);
    v("Cost", Cost);
  }

 protected:
  explicit Upgrade(TypesUpgrades type) : Type(type) {}
};

// A sword: the static mesh shown in the character's hand.
class UpgradeSword final : public Upgrade {
 public:
  UpgradeSword() : Upgrade(TypesUpgrades::Sword) {}
  AssetRef<Mesh> SwordMesh;
  void Fields(FieldVisitor& v) override {
    Upgrade::Fields(v);
    v("SwordMesh", SwordMesh);
  }
};

// A skin: the mesh of the character's skinned body.
class UpgradeHero final : public Upgrade {
 public:
  UpgradeHero() : Upgrade(TypesUpgrades::Skin) {}
  AssetRef<Mesh> HeroMesh;
  void Fields(FieldVisitor& v) override {
    Upgrade::Fields(v);
    v("HeroMesh", HeroMesh);
  }
};

// A teleport effect: the particle-effect template played at each teleport.
class UpgradeTp final : public Upgrade {
 public:
  UpgradeTp() : Upgrade(TypesUpgrades::Tp) {}
  Ref<GameObject> TpEffectPref;  // a template ("template:Name")
  void Fields(FieldVisitor& v) override {
    Upgrade::Fields(v);
    v("TpEffectPref", TpEffectPref);
  }
};

// Registers the "upgrade" asset kind (folder upgrades/) on `assets`.
void RegisterUpgradeAssetKind(Assets& assets);

}  // namespace game
