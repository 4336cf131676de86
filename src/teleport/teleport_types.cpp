/*
 * Ties the teleport's component classes to the names content uses for them, then bounds three
 * authored fields of TeleportAbility. The bounds find their field by strings, which have to stay
 * equal to the type name registered here and the names TeleportAbility::Fields visits.
 */
#include "teleport/teleport_types.h"

#include "platform/assets/field_ranges.h"
#include "platform/scene/component_type_impl.h"
#include "teleport/line_way.h"
#include "teleport/marker_tint.h"
#include "teleport/money.h"
#include "teleport/range_ring.h"
#include "teleport/refusal_hint.h"
#include "teleport/teleport_ability.h"
#include "teleport/teleport_check.h"

namespace game {

void RegisterTeleportTypes() {
  ComponentTypes::Register<TeleportAbility>("TeleportAbility");
  ComponentTypes::Register<Money>("Money");
  ComponentTypes::Register<TeleportCheck>("TeleportCheck");
  ComponentTypes::Register<LineWay>("LineWay");
  ComponentTypes::Register<MarkerTint>("MarkerTint");
  ComponentTypes::Register<RangeRing>("RangeRing");
  ComponentTypes::Register<RefusalHint>("RefusalHint");
  // Time runs slowed, never stopped or sped up, while the finger aims.
  FieldRanges::Register("TeleportAbility", "TimeScale", NumberRange::Above(0, 1));
  // Zero is allowed: the range test is distance <= RadiusRange.
  FieldRanges::Register("TeleportAbility", "RadiusRange", NumberRange::AtLeast(0, kMaxContentDistance));
  // Negative values are valid, since PlaceMarker adds this offset to the aimed point.
  FieldRanges::Register("TeleportAbility", "TpOffest", NumberRange::Between(-kMaxContentDistance, kMaxContentDistance));
}

}  // namespace game
