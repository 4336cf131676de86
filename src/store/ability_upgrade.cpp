/*
 * Holds a character's equipped upgrades and funnels each change through SetUpgrade, which updates
 * the list, then the model, then optionally the player save. EquipSaved looks a name up and takes
 * the same path with saving off.
 */
#include "store/ability_upgrade.h"

#include "combat/character.h"
#include "save/player_save.h"
#include "store/ability_visual.h"

namespace game {

void AbilityUpgrade::SetUpgrade(const AssetRef<game::Upgrade>& upgrade, bool NeedSave) {
  if (!upgrade) {
    // Never expected: every caller hands a loaded definition. Equipping nothing would leave an
    // entry that the player save cannot name.
    Log::Error("AbilityUpgrade: SetUpgrade without an upgrade", this);
    return;
  }
  const TypesUpgrades type = upgrade->Type;
  // Equals the list size only when no entry matched. With {Sword, Skin} and a Tp upgrade it
  // reaches 2 of 2, so a Tp entry is appended; an empty list gives 0 of 0 and appends too.
  std::size_t otherKinds = 0;
  for (UpgradeData& entry : UpgradesList) {
    if (entry.Type == type)
      entry.Upgrade = upgrade;
    else
      ++otherKinds;
  }
  if (otherKinds == UpgradesList.size()) UpgradesList.push_back(UpgradeData{type, upgrade});
  if (AbilityVisual* visual = Unit() ? Unit()->GetAbility<AbilityVisual>() : nullptr) visual->SetVisual(*upgrade);
  if (NeedSave && PlayerSave::Instance) PlayerSave::Instance->Save();
}

AbilityUpgrade::UpgradeData* AbilityUpgrade::GetUpgrade(TypesUpgrades type) {
  for (UpgradeData& entry : UpgradesList)
    if (entry.Type == type) return &entry;
  return nullptr;
}

AssetRef<Mesh> AbilityUpgrade::BodyMesh() {
  UpgradeData* skin = GetUpgrade(TypesUpgrades::Skin);
  // The cast gives null for an empty entry or a definition that is not a hero skin, and the result
  // is then no mesh.
  auto* hero = skin ? dynamic_cast<UpgradeHero*>(skin->Upgrade.get()) : nullptr;
  return hero ? hero->HeroMesh : AssetRef<Mesh>();
}

void AbilityUpgrade::ForEachEquipped(const std::function<void(TypesUpgrades, const AssetRefBase&)>& entry) const {
  for (const UpgradeData& equipped : UpgradesList) entry(equipped.Type, equipped.Upgrade);
}

bool AbilityUpgrade::EquipSaved(std::string_view upgradeName) {
  const AssetRef<game::Upgrade> definition = PlayerSave::GetConfUpgrade(upgradeName);
  if (!definition) return false;
  SetUpgrade(definition, false);
  return true;
}

}  // namespace game
