#pragma once
// Showing and hiding a screen of the UI, held as its object or as a behaviour on it.

#include <type_traits>

#include "platform/scene/game_object.h"

namespace game {

template <class T>
void SetShown(const Ref<T>& screen, bool shown) {
  if (!screen) return;
  if constexpr (std::is_same_v<T, GameObject>)
    screen->SetActive(shown);
  else
    screen->gameObject().SetActive(shown);
}

}  // namespace game
