#pragma once
// The discipline the three free-list pools share: copies of one template, made as inactive
// children of the pool's object and linked through their own `next` member; last in, first out;
// one more copy when the list runs dry, up to a fixed maximum. Each pool names its members its
// own way and forwards to these steps.

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game::ObjectPool::Gun::detail {

inline constexpr const char* kMissingTemplate = "Need a reference to the bullet prefab";

// Makes one inactive copy of `original` under `pool`'s object and records it.
template <class T, class Pool>
void Generate(Pool& pool, const Ref<T>& original, std::vector<Ref<T>>& made) {
  T* source = original.get();
  if (!source || !pool.world()) return;
  T& copy = pool.world()->Instantiate(*source, &pool.transform());
  copy.gameObject().SetActive(false);
  made.push_back(Ref<T>(&copy));
  copy.objectPool = Ref<Pool>(&pool);
}

// Pushes `obj` onto the free list.
template <class T>
void Push(T& obj, Ref<T>& firstAvailable) {
  obj.next = firstAvailable;
  firstAvailable = Ref<T>(&obj);
}

// Makes the initial copies and links every copy in the list, in order of making.
template <class T, class Pool>
void Fill(Pool& pool, const Ref<T>& original, std::vector<Ref<T>>& made, Ref<T>& firstAvailable, int initialSize) {
  if (!original) Log::Error(kMissingTemplate, &pool);
  for (int i = 0; i < initialSize; ++i) Generate(pool, original, made);
  if (made.empty()) return;
  firstAvailable = made.front();
  for (std::size_t i = 0; i + 1 < made.size(); ++i)
    if (T* o = made[i].get()) o->next = made[i + 1];
  if (T* last = made.back().get()) last->next = Ref<T>();
}

// An available copy taken off the free list, a new one when the list is dry, or null at the maximum.
template <class T, class Pool>
T* Take(Pool& pool, const Ref<T>& original, std::vector<Ref<T>>& made, Ref<T>& firstAvailable, int maxSize) {
  if (!firstAvailable) {
    if (static_cast<int>(made.size()) >= maxSize) return nullptr;
    const std::size_t before = made.size();
    Generate(pool, original, made);
    if (made.size() == before) return nullptr;  // no template: nothing to make
    if (T* fresh = made.back().get()) Push(*fresh, firstAvailable);
  }
  T* available = firstAvailable.get();
  if (!available) return nullptr;
  firstAvailable = available->next;
  return available;
}

}  // namespace game::ObjectPool::Gun::detail
