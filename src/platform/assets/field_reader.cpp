/*
 * Fills the fields of a record from a JSON object. ReadFields wraps the object in a FieldReader,
 * the record presents its fields by name, and the matching visit method takes the JSON value,
 * checks it and stores it. Nested records and lists get readers of their own that share the
 * context, so errors carry the full pointer. Values and references can be read in separate passes;
 * the references pass expects lists to have their size already. Once the fields are visited, keys
 * that none of them took are reported.
 */
#include "platform/assets/field_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/field_ranges.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"
#include "platform/scene/component_type.h"
#include "platform/scene/game_object.h"

namespace game {

// Splits at the first colon, so "a:b:c" gives "a" and "b:c". With either side empty it returns
// false and leaves the outputs alone. Both results are views into `text`, which must outlive them.
bool SplitAssetReference(std::string_view text, std::string_view& kind, std::string_view& name) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  kind = text.substr(0, colon);
  name = text.substr(colon + 1);
  return true;
}

namespace {

// Reads one JSON container (an object of fields, or an array of list elements visited by index).
class FieldReader final : public FieldVisitor {
 public:
  // `path` is the container's place below the owner ("tuning", "bursts"), for the ranges of its numbers.
  FieldReader(const Json& container, std::string pointer, std::string path, AssetLoadContext& context,
              const FieldReadOptions& options)
      : _container(container),
        _pointer(std::move(pointer)),
        _path(std::move(path)),
        _context(context),
        _options(options) {}

  void Visit(std::string_view n, bool& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      if (!j.is_boolean()) return _context.Expected(at, "true or false", j);
      v = j.get<bool>();
    });
  }
  void Visit(std::string_view n, int& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      // A number written as a float is accepted when it has no fraction: 3.0 passes, 3.5 does not.
      const bool integral =
          j.is_number_integer() || (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>());
      const double d = j.is_number() ? j.get<double>() : 0.0;
      // The limits are tested on the double before the cast, because converting an out-of-range
      // double to int is undefined.
      if (!integral || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return _context.Expected(at, "an integer", j);
      if (!InRange(n, d, at, j)) return;
      v = static_cast<int>(d);
    });
  }
  void Visit(std::string_view n, float& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      // Read into a local first, so a refused number leaves the field at the value it had.
      float f;
      if (ReadNumber(n, j, at, f)) v = f;
    });
  }
  void Visit(std::string_view n, std::string& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      if (!j.is_string()) return _context.Expected(at, "a string", j);
      v = j.get<std::string>();
    });
  }
  void Visit(std::string_view n, Vec2& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      float f[2];
      if (!ReadNumbers(n, j, at, "[x, y]", 2, 2, f)) return;
      v = Vec2(f[0], f[1]);
    });
  }
  void Visit(std::string_view n, Vec3& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      float f[3];
      if (!ReadNumbers(n, j, at, "[x, y, z]", 3, 3, f)) return;
      v = Vec3(f[0], f[1], f[2]);
    });
  }
  void Visit(std::string_view n, Quat& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      // The three numbers are angles, so a range registered for this field is checked in degrees,
      // before the conversion to a quaternion.
      float f[3];
      if (!ReadNumbers(n, j, at, "Euler angles [x, y, z] in degrees", 3, 3, f)) return;
      v = math::Euler(Vec3(f[0], f[1], f[2]));
    });
  }
  void Visit(std::string_view n, Rgba& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      // Alpha starts at 1 and is overwritten only when a fourth number is given: [1, 0, 0] is
      // stored as 1, 0, 0, 1.
      float f[4] = {0, 0, 0, 1};
      if (!ReadNumbers(n, j, at, "a colour [r, g, b] or [r, g, b, a]", 3, 4, f)) return;
      v = Rgba{f[0], f[1], f[2], f[3]};
    });
  }
  void Visit(std::string_view n, LayerSet& v) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      if (!j.is_array()) return _context.Expected(at, "an array of layer names", j);
      std::uint32_t bits = 0;
      for (std::size_t i = 0; i < j.size(); ++i) {
        const auto layer = j[i].is_string() ? ProjectSettings::Get().LayerIndex(j[i].get<std::string>()) : std::nullopt;
        if (!layer) return _context.Expected(JsonPointerAppend(at, i), "a layer name from project.json", j[i]);
        // One bit for each layer index: layers 0 and 3 give 1 + 8 = 9. A repeated name changes
        // nothing, and an empty array gives the empty set. An unknown name returns before the
        // field is written.
        bits |= 1u << *layer;
      }
      v = LayerSet(bits);
    });
  }
  void VisitEnum(std::string_view n, int& v, std::span<const EnumValueName> names) override {
    ReadValue(n, [&](const Json& j, const std::string& at) {
      // Either the name or the integer value of an entry is accepted; the error lists the names
      // alone.
      for (const auto& e : names)
        if ((j.is_string() && j.get<std::string>() == e.name) || (j.is_number_integer() && j.get<int>() == e.value)) {
          v = e.value;
          return;
        }
      std::string expected = "one of";
      for (std::size_t i = 0; i < names.size(); ++i) expected += (i ? ", " : " ") + std::string(names[i].name);
      _context.Expected(at, expected, j);
    });
  }
  void VisitRef(std::string_view n, RefField& ref) override {
    // Taken before the pass is tested, so that the values pass does not report a reference field's
    // key as unknown.
    const Json* j = Take(n);
    if (!j || _options.pass == ReadPass::Values) return;
    ReadRef(*j, FieldPointer(n), ref);
  }
  void VisitAsset(std::string_view n, AssetRefBase& asset) override {
    ReadValue(n, [&](const Json& j, const std::string& at) { ReadAsset(j, at, asset); });
  }
  void VisitList(std::string_view n, ListField& list) override {
    const Json* j = Take(n);
    if (!j) return;
    const std::string at = FieldPointer(n);
    if (!j->is_array()) {
      // Silent in the references pass, so that a wrong shape is not reported twice when both
      // passes run.
      if (_options.pass != ReadPass::Refs) _context.Expected(at, "an array", *j);
      return;
    }
    // The references pass must not resize: it fills in references on the elements that are there
    // already.
    if (_options.pass != ReadPass::Refs) list.Resize(j->size());
    if (list.Size() != j->size()) return;  // the values pass reported why
    // Elements share the list's path: a range is given for all of them.
    FieldReader inner(*j, at, FieldPath(n), _context, _options);
    for (std::size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, inner);
  }
  void VisitRecord(std::string_view n, RecordField& record) override {
    const Json* j = Take(n);
    if (!j) return;
    const std::string at = FieldPointer(n);
    if (!j->is_object()) {
      if (_options.pass != ReadPass::Refs) _context.Expected(at, "an object of fields", *j);
      return;
    }
    // A copy, because the reserved keys belong to the outer object alone and a nested record has
    // its unknown keys reported whatever the caller chose. The owner stays, so ranges are still
    // found under it. The reader keeps a reference to this copy, which therefore has to outlive
    // it.
    FieldReadOptions inner = _options;
    inner.reserved = {};
    inner.reportUnknownKeys = true;
    FieldReader reader(*j, at, FieldPath(n), _context, inner);
    record.VisitFields(reader);
    reader.CheckUnknownKeys();
  }

  // Reports every key of the object that no field took.
  void CheckUnknownKeys() {
    // The references pass stays quiet to avoid repeating the report, and an array has no keys to
    // check.
    if (_options.pass == ReadPass::Refs || !_options.reportUnknownKeys || !_container.is_object()) return;
    for (const auto& [key, value] : _container.items()) {
      if (std::find(_used.begin(), _used.end(), key) != _used.end()) continue;
      if (std::find(_options.reserved.begin(), _options.reserved.end(), key) != _options.reserved.end()) continue;
      std::string message = "unknown field \"" + key + "\"";
      if (!_options.owner.empty()) message += " of " + std::string(_options.owner);
      _context.Error(JsonPointerAppend(_pointer, key), std::move(message));
    }
  }

 private:
  // The JSON value of field `n`, or null when the file leaves it out.
  const Json* Take(std::string_view n) {
    // In an object the name is a key, and is noted as used for CheckUnknownKeys. In an array it is
    // a decimal index.
    if (_container.is_object()) {
      auto it = _container.find(n);
      if (it == _container.end()) return nullptr;
      _used.emplace_back(n);
      return &*it;
    }
    std::size_t index = 0;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), index);
    // The whole name has to be digits of an index inside the array: "12" can match, "1x" cannot.
    if (ec != std::errc() || end != n.data() + n.size() || index >= _container.size()) return nullptr;
    return &_container[index];
  }
  std::string FieldPointer(std::string_view n) const { return JsonPointerAppend(_pointer, n); }
  // The field's path below the owner: its name, or for a list element the list's own path.
  std::string FieldPath(std::string_view n) const {
    // The index is left out of the path but kept in the pointer. Field "time" of element 2 in
    // "bursts" has the path "bursts/time" and a pointer ending in "/bursts/2/time".
    if (_container.is_array()) return _path;
    return _path.empty() ? std::string(n) : _path + "/" + std::string(n);
  }

  // Whether `value` of field `n` lies in the field's range; an error at `at` otherwise.
  bool InRange(std::string_view n, double value, const std::string& at, const Json& j) {
    // Looked up by path, so an element of a list or vector gets the range of the whole field.
    const NumberRange* range = FieldRanges::Find(_options.owner, FieldPath(n));
    if (!range || range->Contains(value)) return true;
    _context.Expected(at, range->Describe(), j);
    return false;
  }

  // A number that a float holds (1e39 is a finite double but an infinite float) within the field's
  // range; false, with the error reported, otherwise.
  bool ReadNumber(std::string_view n, const Json& j, const std::string& at, float& out) {
    if (!j.is_number()) {
      _context.Expected(at, "a number", j);
      return false;
    }
    const double d = j.get<double>();
    // Tested after narrowing to float, since a double can be finite and still too large for one.
    // The range check below uses the unrounded double.
    if (!std::isfinite(static_cast<float>(d))) {
      _context.Expected(at, "a finite number within ±3.4e38", j);
      return false;
    }
    if (!InRange(n, d, at, j)) return false;
    out = static_cast<float>(d);
    return true;
  }

  // An array of `minCount` to `maxCount` numbers (a vector or a colour); the shape error names the
  // whole value, a bad number its own place.
  bool ReadNumbers(std::string_view n, const Json& j, const std::string& at, std::string_view shape,
                   std::size_t minCount, std::size_t maxCount, float* out) {
    // The shape is settled first, including that each element is a number. This also keeps the
    // writes to `out` within `maxCount`, the room the caller must provide.
    bool numbers = j.is_array() && j.size() >= minCount && j.size() <= maxCount;
    for (std::size_t i = 0; numbers && i < j.size(); ++i) numbers = j[i].is_number();
    if (!numbers) {
      _context.Expected(at, shape, j);
      return false;
    }
    bool ok = true;
    // ReadNumber stands before `&& ok` so that it runs for each element and each bad one is
    // reported. A scale of [1, 20000, 30000] under "Transform" gives two errors, at "/scale/1" and
    // "/scale/2".
    for (std::size_t i = 0; i < j.size(); ++i) ok = ReadNumber(n, j[i], JsonPointerAppend(at, i), out[i]) && ok;
    return ok;
  }

  // An error at `at`, or only a failure when its cause was reported already.
  void Fail(const std::string& at, std::string message, bool reported) {
    if (reported)
      _context.FailAfterReportedCause();
    else
      _context.Error(at, std::move(message));
  }

  // The common step of the fields that hold values: the key is marked as taken in either pass, but
  // `read` is not called in the references pass. A field missing from the file keeps its value.
  template <class F>
  void ReadValue(std::string_view n, F&& read) {
    const Json* j = Take(n);
    if (j && _options.pass != ReadPass::Refs) read(*j, FieldPointer(n));
  }

  void ReadRef(const Json& j, const std::string& at, RefField& ref) {
    if (j.is_null()) {
      // An explicit null clears the reference, whereas leaving the field out does not touch it.
      ref.Assign(nullptr);
      return;
    }
    const std::string target = DemangledTypeName(ref.TargetType());
    if (!j.is_string()) return _context.Expected(at, "a reference \"@path\" or \"template:Name\" to a " + target, j);
    const std::string text = j.get<std::string>();
    std::string error;
    bool reported = false;
    Object* object = nullptr;
    if (text.starts_with("@")) {
      // A path starting with "@" is looked up by the resolver, so without one it is an error;
      // other text goes to the asset registry.
      if (!_options.resolver)
        return _context.Error(at, "\"" + text + "\": a \"@\" reference needs an object hierarchy");
      object = _options.resolver->Resolve(text, ref, error);
    } else {
      bool gap = false;
      object = ResolveAssetObject(text, ref, error, reported, gap);
      // Returning here bypasses Fail, so the context's error count does not rise and this one
      // entry does not count as an error of the file.
      if (gap) {
        // The asset's own errors name it; the list keeps the entry's place, empty.
        ref.Assign(nullptr);
        Log::Error(fmt::format("{}#{}: {}; its place in the list is left empty", _context.file(), at, error));
        return;
      }
    }
    if (!object) return Fail(at, error, reported);
    ref.Assign(object);
  }

  // A Ref field naming an asset: a template's root object, or its first component of the field's type.
  // `gap`: the asset failed on its own and its kind leaves a gap in a list, which this entry is in.
  Object* ResolveAssetObject(const std::string& text, const RefField& ref, std::string& error, bool& reported,
                             bool& gap) {
    const std::string target = DemangledTypeName(ref.TargetType());
    std::string_view kind, name;
    if (!SplitAssetReference(text, kind, name)) {
      error = "expected a reference \"@path\" or \"template:Name\" to a " + target + ", got \"" + text + "\"";
      return nullptr;
    }
    AssetLookup found = _context.assets().Lookup(kind, name);
    if (!found.asset) {
      error = found.problem;
      reported = found.reported;
      // The container has to be the array itself: a reference in a field of a record inside a list
      // leaves no gap and fails as usual.
      gap = found.failedOnItsOwn && found.kind && found.kind->gapInLists && _container.is_array();
      return nullptr;
    }
    // A kind without an `asObject` function yields null here and ends in the "is not a" error
    // below.
    Object* object = found.kind->asObject ? found.kind->asObject(found.asset) : nullptr;
    if (object && !ref.Accepts(object))
      if (auto* go = dynamic_cast<GameObject*>(object)) {
        // The field does not accept the root object, so its components are tried in order and the
        // first that fits is used. Cleared first, so that finding none leaves null.
        object = nullptr;
        for (std::size_t i = 0; i < go->componentCount() && !object; ++i)
          if (ref.Accepts(&go->componentAt(i))) object = &go->componentAt(i);
      }
    if (!object || !ref.Accepts(object)) {
      error = "\"" + text + "\" is not a " + target;
      return nullptr;
    }
    return object;
  }

  void ReadAsset(const Json& j, const std::string& at, AssetRefBase& asset) {
    if (j.is_null()) {
      asset.AssignUntyped(nullptr, {});
      return;
    }
    // Used only to word the message; the kind check itself compares types further down.
    const AssetKind* wanted = _context.assets().FindKindOf(asset.AssetType());
    const std::string expected = wanted ? "a reference \"" + wanted->name + ":Name\""
                                        : "a reference to a " + DemangledTypeName(asset.AssetType());
    std::string_view kind, name;
    // The string test comes first because get_ref throws on another kind of value. `kind` and
    // `name` are views into the JSON, so the name is copied when it is assigned.
    if (!j.is_string() || !SplitAssetReference(j.get_ref<const std::string&>(), kind, name))
      return _context.Expected(at, expected, j);
    AssetLookup found = _context.assets().Lookup(kind, name);
    if (!found.kind) return _context.Error(at, found.problem);
    // Tested before the asset itself, so a reference of the wrong kind is reported as such even
    // when the asset it names is missing or failed.
    if (found.kind->type != std::type_index(asset.AssetType())) return _context.Expected(at, expected, j);
    if (!found.asset) return Fail(at, found.problem, found.reported);
    asset.AssignUntyped(found.asset, std::string(name));
  }

  const Json& _container;
  std::string _pointer;
  std::string _path;
  AssetLoadContext& _context;
  // Held by reference, like the container and the context: the caller keeps all three alive while
  // the reader is in use.
  const FieldReadOptions& _options;
  std::vector<std::string> _used;
};

}  // namespace

void ReadFields(RecordField& record, const Json& json, std::string_view pointer, AssetLoadContext& context,
                const FieldReadOptions& options) {
  if (!json.is_object()) {
    if (options.pass != ReadPass::Refs) context.Expected(pointer, "an object of fields", json);
    return;
  }
  // The path starts empty because ranges are registered relative to the owner; the pointer starts
  // at the record's place in the file.
  FieldReader reader(json, std::string(pointer), "", context, options);
  record.VisitFields(reader);
  // Has to come after the visit, which is what marks keys as used; before it, each key that is not
  // reserved would look unknown.
  reader.CheckUnknownKeys();
}

}  // namespace game
