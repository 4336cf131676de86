/*
 * Registers the effect behaviours by name, then declares the number ranges of some of their
 * fields. The ranges refer to types and fields by string, so those strings must match the
 * registered type names and the names each Fields method passes to its visitor.
 */
#include "fx/fx_types.h"

#include "fx/add_force_to.h"
#include "fx/blocked_tint.h"
#include "fx/color_changer.h"
#include "fx/destroy_delay.h"
#include "fx/fix_animation_position.h"
#include "fx/hit_timer.h"
#include "fx/hurt_edge_flash.h"
#include "fx/object_transform_copy.h"
#include "fx/particles_to_transform.h"
#include "fx/path_mover.h"
#include "fx/rigidbody_activator.h"
#include "fx/screen_shot.h"
#include "fx/simple_item_changer.h"
#include "fx/spawn_on_destruct.h"
#include "platform/assets/field_ranges.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterFxTypes() {
  ComponentTypes::Register<AddForceTo>("AddForceTo");
  ComponentTypes::Register<BlockedTint>("BlockedTint");
  ComponentTypes::Register<ColorChanger>("ColorChanger");
  ComponentTypes::Register<DestroyDelay>("DestroyDelay");
  ComponentTypes::Register<FixAnimationPosition>("FixAnimationPosition");
  ComponentTypes::Register<HitTimer>("HitTimer");
  ComponentTypes::Register<HurtEdgeFlash>("HurtEdgeFlash");
  ComponentTypes::Register<ObjectTransformCopy>("ObjectTransformCopy");
  ComponentTypes::Register<ParticlesToTransform>("ParticlesToTransform");
  ComponentTypes::Register<PathMover>("PathMover");
  ComponentTypes::Register<RigidbodyActivator>("RigidbodyActivator");
  ComponentTypes::Register<ScreenShot>("ScreenShot");
  ComponentTypes::Register<SimpleItemChanger>("SimpleItemChanger");
  ComponentTypes::Register<SpawnOnDestruct>("SpawnOnDestruct");
  // Shared by the durations that may be zero, unlike the timer interval below.
  const auto seconds = NumberRange::AtLeast(0, kMaxContentSeconds);
  // A timer of no length would tick every frame without end.
  FieldRanges::Register("HitTimer", "intervalSeconds", NumberRange::Above(0, kMaxContentSeconds));
  FieldRanges::Register("DestroyDelay", "TimeToDestroy", seconds);
  // Zero is allowed because ColorChanger checks the duration before dividing by it.
  FieldRanges::Register("ColorChanger", "timeChange", seconds);
  // A target whose x lies below the current scale is accepted too; Pulse then returns without
  // growing.
  FieldRanges::Register("ColorChanger", "TargetScale", NumberRange::Between(-kMaxContentScale, kMaxContentScale));
  // Speed zero leaves the mover standing where it is; a negative speed would give a negative step,
  // which cannot bring it to its waypoint.
  FieldRanges::Register("PathMover", "speed", NumberRange::AtLeast(0, kMaxContentSpeed));
  FieldRanges::Register("PathMover", "pauseSeconds", seconds);
}

}  // namespace game
