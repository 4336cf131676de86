/*
 * Keeps one process-wide settings object, filled with defaults by Reset on first use, and resolves
 * layer names, tags and layer pairs against it.
 */
#include "platform/core/project_settings.h"

#include <algorithm>

namespace game {

ProjectSettings& ProjectSettings::Get() {
  static ProjectSettings settings;
  return settings;
}

void ProjectSettings::Reset() {
  // Blanks all 32 names first, so layers 12 to 31 end up unnamed.
  layers = {};
  const char* defaults[] = {"Default", "TransparentFX", "Ignore Raycast", "Floor", "Water", "UI",
                            "Money",   "Player",        "Enemy",          "Wall",  "Bullet", "Ragdoll"};
  for (std::size_t i = 0; i < std::size(defaults); ++i) layers[i] = defaults[i];
  tags = {"Untagged", "Player", "Enemy", "Wall", "MainCamera", "Respawn", "Finish"};
  collisionMatrix.fill(0xFFFFFFFFu);
  firstScene = "main";
  fixedTimeStep = 0.02f;
  canvasWidth = 1080;
  canvasHeight = 1920;
  analyticsUrl.clear();
}

std::optional<int> ProjectSettings::LayerIndex(std::string_view name) const {
  // Unnamed layers hold empty strings, so an empty name would otherwise match one, layer 12 after
  // Reset.
  if (name.empty()) return std::nullopt;
  for (int i = 0; i < kLayerCount; ++i)
    if (layers[static_cast<std::size_t>(i)] == name) return i;
  return std::nullopt;
}

bool ProjectSettings::HasTag(std::string_view tag) const {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
  // Run for both orders to keep the matrix symmetric; indices wrap, so layer 33 acts as layer 1.
  auto set = [&](int row, int bit) {
    auto& r = collisionMatrix[static_cast<std::size_t>(row & 31)];
    r = collide ? (r | (1u << (bit & 31))) : (r & ~(1u << (bit & 31)));
  };
  set(a, b);
  set(b, a);
}

}  // namespace game
