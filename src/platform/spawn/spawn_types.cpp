/*
 * Connects TemplateSpawner to content loading: its name is bound to the class, its `repeat` is
 * bounded, and a check is installed for the component as read from content. The check looks the
 * template up through the load context, then compares the requested state with that template's
 * Animator. A mismatch is reported at the JSON pointer of the field that caused it.
 */
#include "platform/spawn/spawn_types.h"

#include <fmt/format.h>

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/assets/content_checks.h"
#include "platform/assets/field_ranges.h"
#include "platform/scene/component_type_impl.h"
#include "platform/scene/game_object.h"
#include "platform/spawn/template_spawner.h"

namespace game {
namespace {

// "A, B, C" of the animator's state names, for messages.
std::string StateList(const Animator& animator) {
  std::string out;
  for (const AnimatorState& s : animator.states) out += (out.empty() ? "" : ", ") + s.name;
  return out.empty() ? "none" : out;
}

// The template a spawner names by plain text must exist, with the state it asks for.
void RegisterSpawnContentChecks() {
  ComponentContentChecks::Register(
      "TemplateSpawner", [](const Component& component, const std::string& pointer, AssetLoadContext& context) {
        const auto& spawner = static_cast<const TemplateSpawner&>(component);
        const AssetLookup found = context.assets().Lookup("template", spawner.templateName);
        if (!found.asset) {
          // A cause that the lookup has already reported is not described again; this component is
          // just marked as failed because of it.
          if (found.reported)
            context.FailAfterReportedCause();
          else
            context.Error(JsonPointerAppend(pointer, "template"), found.problem);
          return;
        }
        auto* original = static_cast<GameObject*>(found.asset);
        const Animator* animator = original->GetComponent<Animator>();
        // An empty state requests nothing. A template without an Animator passes too, because
        // Replay then ignores the state and turns to the particle effect.
        if (!spawner.state.empty() && animator && !animator->HasState(spawner.state))
          context.Error(JsonPointerAppend(pointer, "state"),
                        fmt::format("template \"{}\" has no state \"{}\" (states: {})", spawner.templateName,
                                    spawner.state, StateList(*animator)));
      });
}

}  // namespace

void RegisterSpawnTypes() {
  RegisterSpawnContentChecks();
  ComponentTypes::Register<TemplateSpawner>("TemplateSpawner");
  FieldRanges::Register("TemplateSpawner", "repeat", NumberRange::AtLeast(0, kMaxContentSeconds));
}

}  // namespace game
