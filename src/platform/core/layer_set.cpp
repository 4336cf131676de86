/*
 * Turns layer names into a 32-bit mask and back, with ProjectSettings as the source of which index
 * a name has.
 */
#include "platform/core/layer_set.h"

#include "platform/core/log.h"
#include "platform/core/project_settings.h"

namespace game {
namespace {
template <class Names>
LayerSet FromNames(const Names& names) {
  std::uint32_t bits = 0;
  for (const auto& name : names) {
    // Indices 0 and 3 give 1 | 8 = 9; a repeated name sets the same bit again and changes nothing.
    if (auto i = ProjectSettings::Get().LayerIndex(name))
      bits |= 1u << *i;
    else
      Log::Error(fmt::format("Unknown layer name \"{}\"", std::string_view(name)));
  }
  return LayerSet(bits);
}
}  // namespace

LayerSet LayerSet::Of(std::initializer_list<std::string_view> names) { return FromNames(names); }
LayerSet LayerSet::Of(const std::vector<std::string>& names) { return FromNames(names); }

std::vector<std::string> LayerSet::Names() const {
  std::vector<std::string> out;
  for (int i = 0; i < 32; ++i)
    if (Contains(i)) out.push_back(ProjectSettings::Get().LayerName(i));
  return out;
}

}  // namespace game
