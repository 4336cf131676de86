#pragma once
// SlotList<T>: numbered slots that are handed out and given back; a given-back slot is reused
// before the list grows, so indices stay small and stable while their owner holds them. The slots
// themselves stay in place (a freed one keeps its value until the owner clears it), and iteration
// walks every slot, free or not: the owner marks which are in use.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace game {

template <class T>
class SlotList {
 public:
  // A free slot's index: the last one given back, else a new default-made slot at the end.
  int Acquire() {
    if (!_free.empty()) {
      const int index = _free.back();
      _free.pop_back();
      return index;
    }
    _slots.emplace_back();
    return static_cast<int>(_slots.size()) - 1;
  }
  // Gives `index` back for reuse; the slot's value is left as it is.
  void Release(int index) { _free.push_back(index); }

  T& operator[](std::size_t index) { return _slots[index]; }
  const T& operator[](std::size_t index) const { return _slots[index]; }
  // Every slot, in index order, free ones included.
  auto begin() { return _slots.begin(); }
  auto end() { return _slots.end(); }
  auto begin() const { return _slots.begin(); }
  auto end() const { return _slots.end(); }
  T* data() { return _slots.data(); }
  std::size_t size() const { return _slots.size(); }
  std::size_t freeCount() const { return _free.size(); }
  void reserve(std::size_t n) { _slots.reserve(n); }

  // True when every given-back index is a slot of the list and given back once.
  bool FreeListValid() const {
    std::vector<int> sorted = _free;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
    return sorted.empty() || (sorted.front() >= 0 && static_cast<std::size_t>(sorted.back()) < _slots.size());
  }

 private:
  std::vector<T> _slots;
  std::vector<int> _free;
};

}  // namespace game
