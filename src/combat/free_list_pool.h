#pragma once
// FreeListPool: the one design under the three free-list pools. Copies of one template, made as
// inactive children of the pool's object and linked through their own `next` member; last in,
// first out; one more copy when the list runs dry, up to MAX_POOL_SIZE. The pool fills itself with
// INITIAL_POOL_SIZE copies before the first request, whenever that comes, or at start.
//
// A pool class names its own members: it derives from FreeListPool<Itself, Pooled, initial, max>
// and gives the template member and the list member as
//
//   static constexpr auto kTemplate = &HitObjectPool::vfxTemplate;
//   static constexpr auto kMade = &HitObjectPool::vfx;
//
// Getting neither places nor activates a copy, and returning neither moves nor deactivates it:
// the user does that.

#include <vector>

#include "framework/singleton.h"
#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace game::ObjectPool::Gun {

template <class Pool, class T, int InitialSize, int MaxSize>
class FreeListPool : public Singleton<Pool> {
 public:
  static constexpr int INITIAL_POOL_SIZE = InitialSize;
  static constexpr int MAX_POOL_SIZE = MaxSize;

  // The fill runs here unless a request came first.
  void Start() override { EnsureFilled(); }
  // Puts `obj` back at the head of the free list (it neither moves nor deactivates it).
  void ConfigureDeactivated(T& obj) {
    obj.next = firstAvailable;
    firstAvailable = Ref<T>(&obj);
  }
  // Whether the pool has made its initial copies.
  bool filled() const { return _filled; }

  Ref<T> firstAvailable;  // head of the free list

 protected:
  FreeListPool() = default;
  // A copy has none of the original's copies and fills itself anew.
  FreeListPool(const FreeListPool& other) : Singleton<Pool>(other) {}

  // Makes one inactive copy of the template under the pool's object and records it.
  void Generate() {
    T* source = original().get();
    if (!source || !this->world()) return;
    T& copy = this->world()->Instantiate(*source, &this->transform());
    copy.gameObject().SetActive(false);
    made().push_back(Ref<T>(&copy));
    copy.objectPool = Ref<Pool>(&self());
  }

  // An available copy (still inactive, where it was left), or null when none can be had.
  T* Take() {
    EnsureFilled();
    if (!firstAvailable) {
      if (static_cast<int>(made().size()) >= MAX_POOL_SIZE) return nullptr;
      const std::size_t before = made().size();
      Generate();
      if (made().size() == before) return nullptr;  // no template: nothing to make
      if (T* fresh = made().back().get()) ConfigureDeactivated(*fresh);
    }
    T* available = firstAvailable.get();
    if (!available) return nullptr;
    firstAvailable = available->next;
    return available;
  }

 private:
  Pool& self() { return static_cast<Pool&>(*this); }
  Ref<T>& original() { return self().*Pool::kTemplate; }
  std::vector<Ref<T>>& made() { return self().*Pool::kMade; }

  // The fill, once: makes the initial copies and links every copy in the list, in order of making.
  void EnsureFilled() {
    if (_filled) return;
    // Set first: a copy made by the fill may itself ask for one (a character's own abilities).
    _filled = true;
    if (!original()) Log::Error("Need a reference to the bullet prefab", this);
    for (int i = 0; i < INITIAL_POOL_SIZE; ++i) Generate();
    std::vector<Ref<T>>& list = made();
    if (list.empty()) return;
    firstAvailable = list.front();
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
      if (T* o = list[i].get()) o->next = list[i + 1];
    if (T* last = list.back().get()) last->next = Ref<T>();
  }

  bool _filled = false;
};

}  // namespace game::ObjectPool::Gun
