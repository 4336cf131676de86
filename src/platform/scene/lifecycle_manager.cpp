/*
 * Keeps one list of all initialized objects plus one set per type asked about, and passes reports
 * on to the perceivers of matching types. A report updates the lists first and calls perceivers
 * afterwards from a snapshot, because a perceiver may itself cause reports or add types. Sets are
 * made on first use by SetFor, while InfoFor caches which sets a concrete class belongs to.
 * Scratch lists are chosen by _depth, so nested reports do not overwrite the snapshot of an outer
 * one.
 */
#include "platform/scene/lifecycle_manager.h"

#include "platform/core/programming_error.h"

namespace game {

namespace {
void* Offset(Object* o, std::ptrdiff_t offset) { return reinterpret_cast<char*>(o) + offset; }
}  // namespace

LifecycleManager::LifecycleManager(World&) {}

// The index maps an id to its slot in members; a second add of the same id changes nothing and
// returns false.
bool LifecycleManager::MemberList::Add(Object& o, void* typed) {
  if (!index.emplace(o.GetInstanceID(), members.size()).second) return false;
  members.push_back({o.GetInstanceID(), Ref<Object>(&o), typed});
  return true;
}

bool LifecycleManager::MemberList::Remove(InstanceId id) {
  auto it = index.find(id);
  if (it == index.end()) return false;
  const std::size_t at = it->second;
  index.erase(it);
  // The last member fills the hole, so removal needs no shifting. With ids 5, 6, 7, 8, removing 6
  // puts 8 in slot 1 and sets its index to 1. The last member itself is just popped.
  if (at + 1 < members.size()) {
    members[at] = members.back();
    index[members[at].id] = at;
  }
  members.pop_back();
  return true;
}

// The reference points into a vector, so a later call that adds a type can invalidate it. The key
// is kept by address and must outlive the manager's use of it, as the static in LifecycleKeyOf
// does.
LifecycleManager::TypeSet& LifecycleManager::SetFor(const LifecycleTypeKey& key) {
  if (auto it = _setIndex.find(key.type); it != _setIndex.end()) return _sets[it->second];
  // A new type: fill its set from what is initialized now, and let every class be looked at again.
  const std::size_t at = _sets.size();
  _setIndex.emplace(key.type, at);
  TypeSet set;
  set.key = &key;
  for (const Member& m : _all.members)
    if (Object* o = m.object.get())
      if (void* typed = key.cast(o)) set.Add(*o, typed);
  _sets.push_back(std::move(set));
  // Cached class entries list sets by number and would miss the one just added.
  _classes.clear();
  return _sets[at];
}

// Works by dynamic type, so the casts run once per class until a new type clears the cache. If the
// T part starts 16 bytes into the object, 16 is stored and later added to the address of another
// object of that class.
const LifecycleManager::ClassInfo& LifecycleManager::InfoFor(Object& object) {
  const std::type_index type(typeid(object));
  if (auto it = _classes.find(type); it != _classes.end()) return it->second;
  ClassInfo info;
  for (std::size_t i = 0; i < _sets.size(); ++i)
    if (void* typed = _sets[i].key->cast(&object))
      info.sets.emplace_back(i, static_cast<char*>(typed) - reinterpret_cast<char*>(&object));
  info.perceiver = dynamic_cast<LifecyclePerceiverBase*>(&object) != nullptr;
  return _classes.emplace(type, std::move(info)).first->second;
}

// Take the list before raising _depth; calls at the same depth share and clear one list.
template <class T>
std::vector<T>& LifecycleManager::Scratch(std::deque<std::vector<T>>& pool) {
  if (pool.size() <= static_cast<std::size_t>(_depth)) pool.resize(static_cast<std::size_t>(_depth) + 1);
  std::vector<T>& list = pool[static_cast<std::size_t>(_depth)];
  list.clear();
  return list;
}

void LifecycleManager::ReportInitialized(Object& object) {
  if (!_running || object.destroyed()) return;
  // Told twice: the first report stands.
  if (!Expect(_all.Add(object, &object), "an object reported initialized twice without being disposed", &object))
    return;
  const ClassInfo info = InfoFor(object);  // a copy: a perceiver may add types while it is told
  std::vector<Perceiver>& notify = Scratch(_perceiverScratch);
  // The object joins its sets before anyone is told, so a perceiver that queries them finds it
  // there.
  for (const auto& [set, offset] : info.sets) {
    TypeSet& s = _sets[set];
    s.Add(object, Offset(&object, offset));
    for (const Perceiver& p : s.perceivers) notify.push_back(p);
  }
  ++_depth;
  // Perceivers of several matching types hear once per type; the typed pointer is per perceiver.
  for (const Perceiver& p : notify)
    if (p.object && !object.destroyed())
      if (void* typed = p.perceiver->PerceivedType().cast(&object)) p.perceiver->PerceiveInitializedObject(typed);
  --_depth;
  // Registered after the notifications: a perceiver of its own type is then told of itself once,
  // by the replay.
  if (info.perceiver) RegisterPerceiver(object);
}

void LifecycleManager::RegisterPerceiver(Object& object) {
  auto* perceiver = dynamic_cast<LifecyclePerceiverBase*>(&object);
  TypeSet& set = SetFor(perceiver->PerceivedType());
  for (const Perceiver& p : set.perceivers)
    if (p.perceiver == perceiver && p.object) return;
  // Added before the replay, so objects initialized during the replay reach this perceiver through
  // their own reports. The replay runs over a copy because such reports change the set.
  set.perceivers.push_back({Ref<Object>(&object), perceiver});
  std::vector<Member>& replay = Scratch(_memberScratch);
  replay = set.members;
  ++_depth;
  for (const Member& m : replay)
    if (m.object && Ref<Object>(&object)) perceiver->PerceiveInitializedObject(m.typed);
  --_depth;
}

void LifecycleManager::ReportDisposed(Object& object) {
  if (!_running) return;
  _all.Remove(object.GetInstanceID());
  const ClassInfo info = InfoFor(object);
  std::vector<Perceiver>& notify = Scratch(_perceiverScratch);
  for (const auto& [set, offset] : info.sets) {
    TypeSet& s = _sets[set];
    // Removed before the perceivers are told. A perceiver of its own type hears of its own end
    // from the list below, and the replay in UnregisterPerceiver no longer contains it.
    s.Remove(object.GetInstanceID());
    for (const Perceiver& p : s.perceivers) notify.push_back(p);
  }
  ++_depth;
  for (const Perceiver& p : notify)
    if (p.object)
      if (void* typed = p.perceiver->PerceivedType().cast(&object)) p.perceiver->PerceiveDisposedObject(typed);
  --_depth;
  if (info.perceiver) UnregisterPerceiver(object);
}

void LifecycleManager::UnregisterPerceiver(Object& object) {
  auto* perceiver = dynamic_cast<LifecyclePerceiverBase*>(&object);
  TypeSet& set = SetFor(perceiver->PerceivedType());
  bool found = false;
  // Also sweeps out entries whose object is gone. Only a perceiver that was really registered gets
  // the replay of disposals.
  std::erase_if(set.perceivers, [&](const Perceiver& p) {
    const bool match = p.perceiver == perceiver;
    found = found || match;
    return match || !p.object;
  });
  if (!found) return;
  std::vector<Member>& replay = Scratch(_memberScratch);
  replay = set.members;
  ++_depth;
  for (const Member& m : replay)
    if (m.object && !object.destroyed()) perceiver->PerceiveDisposedObject(m.typed);
  --_depth;
}

void LifecycleManager::ReportDestroyed(Object& object) {
  if (!_running) return;
  const InstanceId id = object.GetInstanceID();
  // An object that was disposed first has already left the list and stops here.
  if (!_all.Remove(id)) return;
  for (TypeSet& s : _sets) {
    s.Remove(id);
    std::erase_if(s.perceivers, [&](const Perceiver& p) { return p.object.get() == &object; });
  }
}

}  // namespace game
