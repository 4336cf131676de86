/*
 * Loads the project's settings from project.json into the global ProjectSettings, all or nothing.
 * LoadProjectSettings resets the settings, reads the file into a ProjectFile, has Validate check
 * it and lets Apply copy it over only when no error was counted. Apply leans on those checks for
 * its array index and its layer lookups, so a rule loosened in Validate has to be handled there.
 */
#include "platform/assets/project_loader.h"

#include <algorithm>

#include "platform/analytics/analytics_transport.h"
#include "platform/assets/assets.h"
#include "platform/assets/field_reader.h"
#include "platform/core/log.h"
#include "platform/core/project_settings.h"

namespace game {
namespace {

constexpr const char* kFile = "project.json";

struct CanvasSize {
  float width = 1080, height = 1920;
  void Fields(FieldVisitor& v) {
    v("width", width);
    v("height", height);
  }
};

// Holds the values until the whole file has passed. Apply copies the time step, the canvas and the
// analytics address even when their keys are absent, so for those the defaults written here are
// the ones that count.
struct ProjectFile {
  std::vector<std::string> layers;
  std::vector<std::string> tags;
  std::vector<std::vector<std::string>> ignoreCollisions;
  std::string firstScene;
  float fixedTimeStep = 0.02f;
  CanvasSize canvas;
  std::string analyticsUrl;
  void Fields(FieldVisitor& v) {
    v("layers", layers);
    v("tags", tags);
    v("ignoreCollisions", ignoreCollisions);
    v("firstScene", firstScene);
    v("fixedTimeStep", fixedTimeStep);
    v("canvas", canvas);
    v("analyticsUrl", analyticsUrl);
  }
};

// Checks what the field reader cannot: counts, duplicates, ranges, known names.
void Validate(const ProjectFile& p, const Json& j, AssetLoadContext& context) {
  if (p.layers.size() > static_cast<std::size_t>(ProjectSettings::kLayerCount))
    context.Error("/layers",
                  fmt::format("expected at most {} layers, got {}", ProjectSettings::kLayerCount, p.layers.size()));
  // Searches only the names before this one, so the later of two equal names is reported:
  // "Default", "Enemy", "Enemy" gives an error at /layers/2. Empty names mark unused slots and may
  // repeat.
  for (std::size_t i = 0; i < p.layers.size(); ++i)
    if (!p.layers[i].empty() && std::find(p.layers.begin(), p.layers.begin() + static_cast<long>(i), p.layers[i]) !=
                                    p.layers.begin() + static_cast<long>(i))
      context.Error(JsonPointerAppend("/layers", i), "duplicate layer name \"" + p.layers[i] + "\"");
  for (std::size_t i = 0; i < p.ignoreCollisions.size(); ++i) {
    const auto& pair = p.ignoreCollisions[i];
    const std::string at = JsonPointerAppend("/ignoreCollisions", i);
    if (pair.size() != 2) {
      context.Expected(at, "a pair of layer names", j["ignoreCollisions"][i]);
      continue;
    }
    // Names are looked up among the file's own layers, so a file with collision pairs must list
    // its layers too. The same name twice is fine and stops a layer from colliding with itself.
    for (std::size_t k = 0; k < 2; ++k)
      if (pair[k].empty() || std::find(p.layers.begin(), p.layers.end(), pair[k]) == p.layers.end())
        context.Expected(JsonPointerAppend(at, k), "a layer name of \"layers\"", Json(pair[k]));
  }
  // Written as a negated range so that a NaN fails as well.
  if (j.contains("fixedTimeStep") && !(p.fixedTimeStep > 0.0f && p.fixedTimeStep <= 0.1f))
    context.Expected("/fixedTimeStep", "a step in seconds above 0 and at most 0.1", j["fixedTimeStep"]);
  if (!(p.canvas.width > 0 && p.canvas.height > 0)) context.Error("/canvas", "expected a width and height above 0");
  if (j.contains("firstScene") && p.firstScene.empty()) context.Error("/firstScene", "expected a scene name");
  // The default is empty, so a non-empty address came from the file and its key is there to quote.
  if (!p.analyticsUrl.empty() && !IsDeliveryUrl(p.analyticsUrl))
    context.Expected("/analyticsUrl", "an http:// or https:// address, or \"\" for none", j["analyticsUrl"]);
}

void Apply(const ProjectFile& p, const Json& j) {
  ProjectSettings& s = ProjectSettings::Get();
  if (j.contains("layers")) {
    // Clears every slot first, so a shorter list leaves no built-in names behind it. Validate has
    // capped the count, which keeps the index in range.
    s.layers = {};
    for (std::size_t i = 0; i < p.layers.size(); ++i) s.layers[i] = p.layers[i];
  }
  if (j.contains("tags")) {
    s.tags = p.tags;
    // Every object starts untagged, so that tag always exists.
    if (std::find(s.tags.begin(), s.tags.end(), "Untagged") == s.tags.end()) s.tags.insert(s.tags.begin(), "Untagged");
  }
  // Has to follow the layer names, which LayerIndex looks up. Validate has found both names in the
  // list, so the results can be dereferenced.
  for (const auto& pair : p.ignoreCollisions) s.SetLayersCollide(*s.LayerIndex(pair[0]), *s.LayerIndex(pair[1]), false);
  if (j.contains("firstScene")) s.firstScene = p.firstScene;
  s.fixedTimeStep = p.fixedTimeStep;
  s.canvasWidth = p.canvas.width;
  s.canvasHeight = p.canvas.height;
  s.analyticsUrl = p.analyticsUrl;
}

}  // namespace

bool LoadProjectSettings(const std::filesystem::path& assetsDir, Assets& assets, ContentErrors& errors) {
  // Comes before anything can fail, so every early return leaves the defaults in place.
  ProjectSettings::Get().Reset();
  std::error_code ec;
  // With an error code passed in, a file system failure counts as a missing file instead of
  // throwing.
  if (!std::filesystem::is_regular_file(assetsDir / kFile, ec)) {
    errors.Add(kFile, "", "missing: the content folder needs its project settings");
    return false;
  }
  auto doc = ReadJsonFile(assetsDir / kFile, kFile, errors);
  if (!doc) return false;
  AssetLoadContext context(assets, errors, kFile);
  ProjectFile p;
  ReadFieldsOf(p, *doc, "", context);
  // Skipped after a reading error, so half-read fields do not bring follow-up errors.
  if (context.errorCount() == 0) Validate(p, *doc, context);
  if (context.errorCount() > 0) return false;
  Apply(p, *doc);
  return true;
}

}  // namespace game
