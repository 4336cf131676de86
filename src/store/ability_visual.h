#pragma once
// AbilityVisual: the parts of a character's model that upgrades change — the sword's static mesh,
// the skinned body's mesh — and the teleport effect handed to the character's teleport ability.
// The meshes are shared: the model shows the definition's mesh itself.

#include <vector>

#include "framework/ability.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/render/mesh_filter.h"
#include "save/types_upgrades.h"
#include "store/upgrade.h"

namespace game {

class Character;

class AbilityVisual : public Ability<Character> {
 public:
  // One changeable part of the model (authored as a list entry).
  struct VisualData {
    TypesUpgrades Type = TypesUpgrades::Sword;
    Ref<SkinnedMeshRenderer> Mesh;     // the body whose mesh a skin replaces
    Ref<game::MeshFilter> MeshFilter;  // the holder of the sword's mesh, which a sword replaces
    void Fields(FieldVisitor& v) {
      v("Type", Type);
      v("Mesh", Mesh);
      v("MeshFilter", MeshFilter);
    }
  };

  std::vector<VisualData> Visuals;

  // Applies one upgrade to the model: a sword's mesh, a skin's body mesh, or (on a unit with a
  // teleport ability) the teleport effect. Anything else changes nothing.
  void SetVisual(const Upgrade& upgrade);
  // The first entry of kind `type`, or null. Valid until Visuals changes.
  VisualData* GetVisual(TypesUpgrades type);

  void Fields(FieldVisitor& v) override {
    Ability::Fields(v);
    v("Visuals", Visuals);
  }

 private:
  // A display character without a teleport ability keeps what it has.
  void SetTeleportEffect(const Upgrade& upgrade);
};

}  // namespace game
