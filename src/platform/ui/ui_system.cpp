#include "platform/ui/ui_system.h"

#include <algorithm>

namespace game {

UiSystem::UiSystem(World& world) : _world(world) {}
UiSystem::~UiSystem() = default;

void UiSystem::SetSafeArea(float top, float bottom) {
  _safeTop = std::max(top, 0.0f);
  _safeBottom = std::max(bottom, 0.0f);
}

}  // namespace game
