#pragma once
// InternalListExtensions: small operations on lists of references. Two recurring ideas: swap-back
// removal (the last element fills the hole, so nothing shifts and the order is not kept) and
// matching by object identity (the ...ByID operations compare instance ids, never the elements'
// own equality).
//
// Elements are raw pointers to host objects or Ref<T> handles; the ByID operations take the object
// to match as the same kind of element. A Ref matches by identity even after its object is gone.

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/ref.h"

namespace game {

namespace detail {
template <class T>
struct IsRefElement : std::false_type {};
template <class T>
struct IsRefElement<Ref<T>> : std::true_type {};

// Whether two elements name the same host object.
template <class E>
bool SameIdentity(const E& a, const E& b) {
  if constexpr (IsRefElement<E>::value) {
    return a.assigned() && static_cast<const RefBase&>(a) == static_cast<const RefBase&>(b);
  } else {
    static_assert(std::is_pointer_v<E>, "ByID operations need pointers or Refs to host objects");
    return a != nullptr && b != nullptr && a->GetInstanceID() == b->GetInstanceID();
  }
}

// Whether an element is an empty reference (never set), as opposed to a destroyed object.
template <class E>
bool IsEmptyReference(const E& e) {
  if constexpr (IsRefElement<E>::value)
    return !e.assigned();
  else
    return e == nullptr;
}
}  // namespace detail

struct InternalListExtensions {
  // A shuffled copy of `source`: repeatedly takes a random element of a working copy (swap-back).
  template <class T>
  static std::vector<T> GetShuffledList(const std::vector<T>& source, Random& random = Random::Shared()) {
    std::vector<T> copy = source;
    std::vector<T> result;
    result.reserve(copy.size());
    while (!copy.empty()) {
      const int index = random.Range(0, static_cast<int>(copy.size()));
      result.push_back(copy[static_cast<std::size_t>(index)]);
      RemoveAtSwapBack(copy, index);
    }
    return result;
  }

  // True when some element of `list` equals some element of `match` (`list` is the outer loop).
  template <class T>
  static bool ContainsAny(const std::vector<T>& list, const std::vector<T>& match) {
    for (const T& a : list)
      for (const T& b : match)
        if (a == b) return true;
    return false;
  }

  // Index of the first element with the identity of `obj`, else -1.
  template <class T>
  static int IndexOfByID(const std::vector<T>& list, const T& obj) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (detail::SameIdentity(list[i], obj)) return static_cast<int>(i);
    return -1;
  }

  template <class T>
  static bool ContainsByID(const std::vector<T>& list, const T& obj) {
    return IndexOfByID(list, obj) >= 0;
  }

  // Appends `obj` unless an element with its identity is there; returns whether it was added.
  template <class T>
  static bool AddUniqueByID(std::vector<T>& list, const T& obj) {
    if (ContainsByID(list, obj)) return false;
    list.push_back(obj);
    return true;
  }

  // Removes the first element with the identity of `obj`, keeping the order of the rest.
  template <class T>
  static bool RemoveByID(std::vector<T>& list, const T& obj) {
    const int index = IndexOfByID(list, obj);
    if (index < 0) return false;
    list.erase(list.begin() + index);
    return true;
  }

  // Removes the first element with the identity of `obj` by swap-back.
  template <class T>
  static bool RemoveByIDSwapBack(std::vector<T>& list, const T& obj) {
    const int index = IndexOfByID(list, obj);
    if (index < 0) return false;
    RemoveAtSwapBack(list, index);
    return true;
  }

  // Removes every element with the identity of `obj`, keeping the order; returns how many.
  template <class T>
  static int RemoveAllByID(std::vector<T>& list, const T& obj) {
    const auto removed = std::erase_if(list, [&](const T& e) { return detail::SameIdentity(e, obj); });
    return static_cast<int>(removed);
  }

  // Removes the first element equal to `item` by swap-back; false when there is none.
  template <class T>
  static bool RemoveAndSwapBack(std::vector<T>& list, const T& item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    RemoveAtSwapBack(list, static_cast<int>(it - list.begin()));
    return true;
  }

  // Moves the last element into `index` and drops the final slot; out of range throws
  // std::out_of_range.
  template <class T>
  static void RemoveAtSwapBack(std::vector<T>& list, int index) {
    const auto at = static_cast<std::size_t>(index);
    (void)list.at(at);  // the list's own range check, negative indices included
    const std::size_t last = list.size() - 1;
    if (at < last) list[at] = list[last];
    list.pop_back();
  }

  // A uniformly random element, or none (a default element) for an empty list.
  template <class T>
  static T RandomItem(const std::vector<T>& list, Random& random = Random::Shared()) {
    if (list.empty()) return T{};
    return list[static_cast<std::size_t>(random.Range(0, static_cast<int>(list.size())))];
  }

  // Exchanges two elements; out of range throws std::out_of_range.
  template <class T>
  static void Swap(std::vector<T>& list, int first, int second) {
    using std::swap;
    swap(list.at(static_cast<std::size_t>(first)), list.at(static_cast<std::size_t>(second)));
  }

  // Removes every empty reference (never set; a destroyed object is not empty), keeping the order;
  // returns how many.
  template <class T>
  static int CheckEmptyItems(std::vector<T>& list) {
    return static_cast<int>(std::erase_if(list, [](const T& e) { return detail::IsEmptyReference(e); }));
  }

  // Removes, from the back, every element that `item` equals; returns how many.
  template <class T>
  static int RemoveAll(std::vector<T>& list, const T& item) {
    int removed = 0;
    for (std::size_t i = list.size(); i-- > 0;)
      if (item == list[i]) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        ++removed;
      }
    return removed;
  }

  // Removes, from the back, every element contained in `items`; returns how many.
  template <class T>
  static int RemoveAll(std::vector<T>& list, const std::vector<T>& items) {
    int removed = 0;
    for (std::size_t i = list.size(); i-- > 0;)
      if (std::find(items.begin(), items.end(), list[i]) != items.end()) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        ++removed;
      }
    return removed;
  }

  // Overwrites the first element equal to `item` with `replacement`; false when none matches.
  template <class T>
  static bool Replace(std::vector<T>& list, const T& item, const T& replacement) {
    for (T& e : list)
      if (e == item) {
        e = replacement;
        return true;
      }
    return false;
  }

  // The last element; an empty list throws std::out_of_range.
  template <class T>
  static T& LastItem(std::vector<T>& list) {
    return list.at(list.size() - 1);
  }
  template <class T>
  static const T& LastItem(const std::vector<T>& list) {
    return list.at(list.size() - 1);
  }
};

}  // namespace game
