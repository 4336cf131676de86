#pragma once
// LayerSet: a set of physics layers, built from layer names; queries return only colliders on its
// layers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class LayerSet {
 public:
  constexpr LayerSet() = default;
  constexpr explicit LayerSet(std::uint32_t bits) : _bits(bits) {}

  // The set of the named layers. An unknown name is logged as an error and left out.
  static LayerSet Of(std::initializer_list<std::string_view> names);
  static LayerSet Of(const std::vector<std::string>& names);
  // Every layer.
  static constexpr LayerSet All() { return LayerSet(0xFFFFFFFFu); }
  static constexpr LayerSet Layer(int layer) { return LayerSet(1u << (layer & 31)); }

  constexpr bool Contains(int layer) const { return (_bits >> (layer & 31)) & 1u; }
  constexpr std::uint32_t bits() const { return _bits; }
  constexpr bool empty() const { return _bits == 0; }
  // Names of the layers in the set, lowest index first.
  std::vector<std::string> Names() const;

  friend constexpr bool operator==(LayerSet, LayerSet) = default;
  friend constexpr LayerSet operator|(LayerSet a, LayerSet b) { return LayerSet(a._bits | b._bits); }

 private:
  std::uint32_t _bits = 0;
};

}  // namespace game
