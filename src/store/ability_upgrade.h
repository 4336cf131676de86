#pragma once
// AbilityUpgrade: the upgrades a character has equipped, one entry per kind, and the single entry
// point for equipping one. Equipping always updates the look (AbilityVisual) and can ask the
// player save to record the equipped set.

#include <functional>
#include <string_view>
#include <vector>

#include "combat/i_body_skin.h"
#include "framework/ability.h"
#include "platform/core/asset_ref.h"
#include "save/i_equipped_upgrades.h"
#include "save/types_upgrades.h"
#include "store/upgrade.h"

namespace game {

class Character;

class AbilityUpgrade : public Ability<Character>, public IBodySkin, public IEquippedUpgrades {
 public:
  // One equipped upgrade (authored as a list entry).
  struct UpgradeData {
    TypesUpgrades Type = TypesUpgrades::Sword;
    AssetRef<game::Upgrade> Upgrade;
    void Fields(FieldVisitor& v) {
      v("Type", Type);
      v("Upgrade", Upgrade);
    }
  };

  // The equipped upgrades: the authored starting equipment, then kinds in the order they were
  // first equipped.
  std::vector<UpgradeData> UpgradesList;

  // Equips `upgrade` (never none): every entry of its kind gets it, or a new entry is appended
  // when there is none; then the look changes, and with NeedSave the player save records the
  // equipped set.
  void SetUpgrade(const AssetRef<game::Upgrade>& upgrade, bool NeedSave);
  // The first entry of kind `type`, or null. Valid until UpgradesList next grows.
  UpgradeData* GetUpgrade(TypesUpgrades type);

  // The equipped hero skin's mesh, or none.
  AssetRef<Mesh> BodyMesh() override;
  void ForEachEquipped(const std::function<void(TypesUpgrades, const AssetRefBase&)>& entry) const override;
  // Equips the definition PlayerSave::GetConfUpgrade finds by that name, without a save.
  bool EquipSaved(std::string_view upgradeName) override;

  void Fields(FieldVisitor& v) override {
    Ability::Fields(v);
    v("UpgradesList", UpgradesList);
  }
};

}  // namespace game
