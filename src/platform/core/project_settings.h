#pragma once
// ProjectSettings: layer and tag names, the layer-collision matrix and other project-wide values.
// Built-in defaults hold until the content loader reads assets/project.json.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class ProjectSettings {
 public:
  static constexpr int kLayerCount = 32;

  // The process-wide settings.
  static ProjectSettings& Get();

  // Restores the built-in defaults (used by tests).
  void Reset();

  // Layer index by name, or nullopt for a name no layer has.
  std::optional<int> LayerIndex(std::string_view name) const;
  const std::string& LayerName(int layer) const { return layers[static_cast<std::size_t>(layer & 31)]; }
  bool HasTag(std::string_view tag) const;
  // Whether colliders on layers a and b touch each other.
  bool LayersCollide(int a, int b) const { return (collisionMatrix[static_cast<std::size_t>(a & 31)] >> (b & 31)) & 1u; }
  void SetLayersCollide(int a, int b, bool collide);

  std::array<std::string, kLayerCount> layers;
  std::vector<std::string> tags;
  // Row per layer: bit b set when the layer contacts layer b. Defaults to all.
  std::array<std::uint32_t, kLayerCount> collisionMatrix{};
  std::string firstScene = "main";
  float fixedTimeStep = 0.02f;          // seconds of game time per physics step
  float canvasWidth = 1080, canvasHeight = 1920;  // reference resolution of the UI, portrait
  // Where a window's run posts its analytics (http:// or https://); empty: nowhere. `--analytics-url`
  // and $TELEPORT_BLADE_ANALYTICS_URL take its place.
  std::string analyticsUrl;

 private:
  ProjectSettings() { Reset(); }
};

}  // namespace game
