/*
 * Loading runs in two passes: each kind's folder is first indexed into pending entries, then each
 * pending entry is built by its kind's loader. A lookup made during a build loads a pending target
 * on the spot, so files may refer to each other in any order, and the entry states catch loops.
 * Loaded assets are also recorded by address, which lets a bare pointer be turned back into its
 * reference text and file. The load depth and the two failure flags are shared by all nested loads
 * of a registry.
 */
#include "platform/assets/assets.h"

#include <algorithm>
#include <utility>

#include "platform/assets/host_asset_kinds.h"
#include "platform/assets/project_loader.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/hierarchy_dump.h"

namespace game {
namespace {

// Every live registry, so that the debug dump can name assets of whichever one holds them.
std::vector<const Assets*>& LiveRegistries() {
  // A function-local static that the first registry's constructor creates. It is therefore
  // complete before a static registry is, and is destroyed after it, so that registry's destructor
  // can still remove itself.
  static std::vector<const Assets*> live;
  return live;
}

// The first live registry that knows the address gives the name; an address known to none gives an
// empty string.
std::string NameInDump(const void* assetOrObject) {
  for (const Assets* a : LiveRegistries())
    if (std::string ref = a->ReferenceOf(assetOrObject); !ref.empty()) return ref;
  return {};
}

std::vector<void (*)(Assets&)>& KindsForEveryRegistry() {
  static std::vector<void (*)(Assets&)> registrars;
  return registrars;
}

}  // namespace

Assets::Assets() {
  LiveRegistries().push_back(this);
  SetDumpAssetNamer(&NameInDump);
  RegisterHostAssetKinds(*this);
  // These run after the host's kinds, so one that uses a host kind's name replaces it.
  for (auto registerKinds : KindsForEveryRegistry()) registerKinds(*this);
}

void Assets::AddKindsToEveryRegistry(void (*registerKinds)(Assets&)) {
  auto& registrars = KindsForEveryRegistry();
  // Adding the same function twice does nothing, so a module may call this from more than one
  // place.
  if (std::find(registrars.begin(), registrars.end(), registerKinds) != registrars.end()) return;
  registrars.push_back(registerKinds);
  // Registering a kind again replaces it, so a registry made while this ran is no worse off.
  for (const Assets* a : LiveRegistries()) registerKinds(*const_cast<Assets*>(a));
}

Assets::~Assets() {
  // Taken off the live list before anything is freed, so a dump can no longer ask this registry
  // for names.
  auto& live = LiveRegistries();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  Clear();
}

Assets& Assets::Get() {
  static Assets assets;
  return assets;
}

void Assets::AddKind(std::unique_ptr<AssetKind> kind) {
  // A replaced kind keeps its slot, and with it its place in the load order and its entries. The
  // old AssetKind is destroyed, so pointers from FindKind to it end here.
  if (KindSlot* existing = Slot(kind->name)) {
    existing->kind = std::move(kind);
    return;
  }
  // Growing this list may move the slots, so a KindSlot pointer must not be kept across it. The
  // AssetKind itself is held by pointer and stays where it is.
  _kinds.push_back(KindSlot{std::move(kind), {}, {}});
}

Assets::KindSlot* Assets::Slot(std::string_view kind) {
  for (KindSlot& s : _kinds)
    if (s.kind->name == kind) return &s;
  return nullptr;
}

const Assets::KindSlot* Assets::Slot(std::string_view kind) const {
  for (const KindSlot& s : _kinds)
    if (s.kind->name == kind) return &s;
  return nullptr;
}

const AssetKind* Assets::FindKind(std::string_view kind) const {
  const KindSlot* s = Slot(kind);
  return s ? s->kind.get() : nullptr;
}

void Assets::LeaveGapsInLists(std::string_view kind) {
  if (KindSlot* s = Slot(kind)) s->kind->gapInLists = true;
}

const AssetKind* Assets::FindKindByFolder(std::string_view folder) const {
  for (const KindSlot& s : _kinds)
    if (s.kind->folder == folder) return s.kind.get();
  return nullptr;
}

const AssetKind* Assets::FindKindOf(const std::type_info& type) const {
  for (const KindSlot& s : _kinds)
    if (s.kind->type == std::type_index(type)) return s.kind.get();
  return nullptr;
}

// The name index holds positions in `entries`, so the two must be emptied together. The kinds and
// the directory stay.
void Assets::Clear() {
  // Templates may refer to each other; every handle to them reads as none once they are gone.
  for (KindSlot& s : _kinds) {
    s.entries.clear();
    s.byName.clear();
  }
  _references.clear();
  _documents.clear();
  _errors.Clear();
}

bool Assets::LoadAll(const std::filesystem::path& dir) {
  Clear();
  _directory = dir;
  LoadProjectSettings(dir, *this, _errors);
  // Every folder is indexed before anything is built; otherwise a template could not name an asset
  // whose kind comes later in the list.
  for (KindSlot& slot : _kinds) IndexFolder(slot);
  for (KindSlot& slot : _kinds)
    for (std::size_t i = 0; i < slot.entries.size(); ++i)
      if (slot.entries[i].state == State::Pending) LoadEntry(slot, slot.entries[i]);
  // The definitions point into the parsed documents, which are freed next.
  for (KindSlot& slot : _kinds)
    for (Entry& e : slot.entries) e.definition = nullptr;
  _documents.clear();
  return _errors.empty();
}

void Assets::IndexFolder(KindSlot& slot) {
  const std::filesystem::path folder = _directory / slot.kind->folder;
  std::error_code ec;
  // A kind without a folder simply has no assets; that is not an error.
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    // A folder, or a dangling or looping link, named like a file is read too, to report why it cannot be.
    if (it->path().extension() == ".json") files.push_back(it->path());
  std::sort(files.begin(), files.end());  // the same load order on every machine
  for (const auto& f : files) IndexFile(slot, f);
}

void Assets::IndexFile(KindSlot& slot, const std::filesystem::path& file) {
  const std::string shown = file.lexically_relative(_directory).generic_string();
  auto doc = ReadJsonFile(file, shown, _errors);
  if (!doc) return;
  // The reference stays good after the move below: the document is on the heap and only its owning
  // pointer changes hands.
  const Json& j = *doc;
  _documents.push_back(std::move(doc));
  if (slot.kind->layout == AssetFileLayout::OnePerFile) {
    // Only the stem counts, not the subfolder: a/Katana.json and b/Katana.json under one kind's
    // folder clash as duplicates.
    AddEntry(slot, Entry{file.stem().string(), shown, "", &j, nullptr, State::Pending});
    return;
  }
  if (!j.is_object()) {
    _errors.Add(shown, "",
                fmt::format("expected an object of {} definitions by name, got {}", slot.kind->name, JsonKindName(j)));
    return;
  }
  for (const auto& [name, definition] : j.items())
    AddEntry(slot, Entry{name, shown, JsonPointerAppend("", name), &definition, nullptr, State::Pending});
}

bool Assets::AddEntry(KindSlot& slot, Entry entry) {
  // Names are unique within a kind only, so a mesh and a material may both be called "Box". The
  // first definition wins, and sorted file order decides which is first.
  if (auto it = slot.byName.find(entry.name); it != slot.byName.end()) {
    _errors.Add(entry.file, entry.pointer,
                fmt::format("duplicate {} name \"{}\" (first defined in {})", slot.kind->name, entry.name,
                            slot.entries[it->second].file));
    return false;
  }
  // The size before the push is the position the entry is about to take.
  slot.byName.emplace(entry.name, slot.entries.size());
  slot.entries.push_back(std::move(entry));
  return true;
}

void Assets::LoadEntry(KindSlot& slot, Entry& entry) {
  // Set before the loader runs: a lookup that comes back to this entry then finds it Loading and
  // reports a loop instead of recursing.
  entry.state = State::Loading;
  AssetLoadContext context(*this, _errors, entry.file);
  // The flag belongs to the asset being built, so the outer asset's value is put aside and
  // restored afterwards. If A names B and B names a broken C, B is marked by its lookup of C, and
  // A is marked only when its own lookup of B finds that B failed.
  const bool outerNamedFailed = _namedFailed;
  _namedFailed = false;
  ++_loadDepth;
  std::shared_ptr<void> asset = slot.kind->load(*entry.definition, entry.name, entry.pointer, context);
  --_loadDepth;
  const bool namedFailed = std::exchange(_namedFailed, outerNamedFailed);
  // `entry` may have moved if loading added entries of this kind; find it again by name.
  Entry& e = slot.entries[slot.byName.at(entry.name)];
  // An asset that was built but has errors is dropped too. A loader that returned null without a
  // word gets a general error, so no asset goes missing silently.
  if (!asset || context.errorCount() > 0) {
    if (context.errorCount() == 0)
      context.Error(e.pointer, fmt::format("{} \"{}\" could not be built", slot.kind->name, e.name));
    e.state = State::Failed;
    // Everything that led to a chain too deep fails with it, under the chain's one error.
    e.failedInDeepChain = _chainTooDeep || context.failedAfterReportedCause();
    e.namedFailedAsset = namedFailed;
    // Cleared only when the outermost load ends, because each load on the way out has to see that
    // the chain was cut.
    if (_loadDepth == 0) _chainTooDeep = false;
    return;
  }
  e.asset = std::move(asset);
  e.state = State::Loaded;
  Remember(slot, e);
}

void Assets::Remember(const KindSlot& slot, const Entry& entry) {
  const std::string reference = slot.kind->name + ":" + entry.name;
  _references[entry.asset.get()] = reference;
  // An Object may sit at another address than the asset pointer, so both addresses lead to the
  // same reference.
  if (slot.kind->asObject) _references[slot.kind->asObject(entry.asset.get())] = reference;
}

AssetLookup Assets::Lookup(std::string_view kind, std::string_view name) {
  AssetLookup out;
  KindSlot* slot = Slot(kind);
  if (!slot) {
    out.problem = fmt::format("no asset kind \"{}\" (a reference reads \"kind:Name\")", kind);
    return out;
  }
  out.kind = slot->kind.get();
  auto it = slot->byName.find(std::string(name));
  if (it == slot->byName.end()) {
    out.problem = fmt::format("no {} named \"{}\"", kind, name);
    return out;
  }
  const std::size_t index = it->second;
  // The depth limit concerns only assets that still need loading; one already loaded can be named
  // from any depth.
  if (slot->entries[index].state == State::Pending && !WithinReferenceChain(kind, name, out)) return out;
  if (slot->entries[index].state == State::Pending) LoadEntry(*slot, slot->entries[index]);
  const Entry& e = slot->entries[index];
  switch (e.state) {
    case State::Loaded:
      out.asset = e.asset.get();
      break;
    case State::Loading:
      out.problem = fmt::format("{} \"{}\" refers back to itself", kind, name);
      break;
    // Only this case marks the asset being built as naming a failed one. A missing name or a loop
    // counts as that asset's own error.
    default:
      out.problem = fmt::format("{} \"{}\" failed to load", kind, name);
      out.reported = e.failedInDeepChain;
      out.failedOnItsOwn = !e.failedInDeepChain && !e.namedFailedAsset;
      _namedFailed = true;
      break;
  }
  return out;
}

bool Assets::WithinReferenceChain(std::string_view kind, std::string_view name, AssetLookup& out) {
  // The depth counts loads already under way: with 31 running another may start, with 32 it is
  // refused and the message speaks of a chain of 33.
  if (_loadDepth < kMaxReferenceChain) return true;
  // Loading an asset loads what it names first; past the limit the chain is cut here, once.
  out.problem = fmt::format(
      "{} \"{}\" is named at the end of a chain of {} assets that name each other; "
      "chains may be at most {} long",
      kind, name, _loadDepth + 1, kMaxReferenceChain);
  _chainTooDeep = true;
  return false;
}

const GameObject* Assets::FindTemplate(std::string_view name) { return Find<GameObject>("template", name); }
const GameObject* Assets::FindLevel(std::string_view name) { return Find<GameObject>("level", name); }

std::string Assets::ReferenceOf(const void* assetOrObject) const {
  auto it = _references.find(assetOrObject);
  return it == _references.end() ? std::string() : it->second;
}

std::string Assets::FileOf(const void* assetOrObject) const {
  const std::string reference = ReferenceOf(assetOrObject);
  // Splits at the first colon, so "level:Level3" gives the kind "level" and the name "Level3". An
  // asset name may hold a colon, a kind name may not.
  const auto colon = reference.find(':');
  const KindSlot* slot = colon == std::string::npos ? nullptr : Slot(std::string_view(reference).substr(0, colon));
  if (!slot) return {};
  auto it = slot->byName.find(reference.substr(colon + 1));
  return it == slot->byName.end() ? std::string() : slot->entries[it->second].file;
}

std::size_t Assets::Count(std::string_view kind) const {
  const KindSlot* s = Slot(kind);
  if (!s) return 0;
  return static_cast<std::size_t>(
      std::count_if(s->entries.begin(), s->entries.end(), [](const Entry& e) { return e.state == State::Loaded; }));
}

}  // namespace game
