/*
 * Puts an upgrade's look on a character: SetVisual picks the case by Type, then writes a mesh into
 * the matching part or an effect into the teleport ability. Type alone is not relied on, since
 * each case also casts to the class it needs.
 */
#include "store/ability_visual.h"

#include "combat/character.h"
#include "teleport/teleport_ability.h"

namespace game {

void AbilityVisual::SetVisual(const Upgrade& upgrade) {
  switch (upgrade.Type) {
    case TypesUpgrades::Sword: {
      auto* sword = dynamic_cast<const UpgradeSword*>(&upgrade);
      VisualData* part = GetVisual(TypesUpgrades::Sword);
      // A wrong class, an absent part or an unset MeshFilter each leave the present mesh in place.
      if (sword && part && part->MeshFilter) part->MeshFilter->sharedMesh = sword->SwordMesh;
      break;
    }
    case TypesUpgrades::Skin: {
      auto* skin = dynamic_cast<const UpgradeHero*>(&upgrade);
      VisualData* part = GetVisual(TypesUpgrades::Skin);
      if (skin && part && part->Mesh) part->Mesh->sharedMesh = skin->HeroMesh;
      break;
    }
    case TypesUpgrades::Tp:
      SetTeleportEffect(upgrade);
      break;
  }
}

void AbilityVisual::SetTeleportEffect(const Upgrade& upgrade) {
  auto* tp = dynamic_cast<const UpgradeTp*>(&upgrade);
  Character* owner = Unit();
  TeleportAbility* teleport = owner ? owner->GetAbility<TeleportAbility>() : nullptr;
  if (tp && teleport) teleport->TeleportFX = tp->TpEffectPref;
}

AbilityVisual::VisualData* AbilityVisual::GetVisual(TypesUpgrades type) {
  for (VisualData& part : Visuals)
    if (part.Type == type) return &part;
  return nullptr;
}

}  // namespace game
