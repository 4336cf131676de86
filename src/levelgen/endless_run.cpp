/*
 * Runs endless mode by standing in as the level manager's Source. LevelToPlay reads the stored
 * depth, builds that depth's level if it is not already held, and starts the proof of the next
 * depth. Update collects the seed that proof finds, and SeedFor prefers it to the built-in one.
 * The mode and depth live in the preference store, so Enter, Leave and LevelWon change stored
 * values, and ShowButtons and ShowDeepest redraw from them.
 */
#include "levelgen/endless_run.h"

#include <algorithm>
#include <string>
#include <utility>

#include "level/level.h"
#include "level/level_manager.h"
#include "level/pause_ui.h"
#include "levelgen/endless_proof.h"
#include "levelgen/generated_level.h"
#include "levelgen/level_generator.h"
#include "levelgen/level_text.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"

namespace game {

EndlessRun::EndlessRun() = default;

EndlessRun::EndlessRun(const EndlessRun& other)
    : Behaviour(other),
      LevelSource(other),
      WinButton(other.WinButton),
      WinLabel(other.WinLabel),
      LoseButton(other.LoseButton),
      LoseLabel(other.LoseLabel),
      PauseButton(other.PauseButton),
      PauseLabel(other.PauseLabel),
      Pause(other.Pause),
      DeepestPanel(other.DeepestPanel),
      DeepestLabel(other.DeepestLabel),
      WinBox(other.WinBox),
      LoseBox(other.LoseBox),
      BoxGrowth(other.BoxGrowth) {}

// Defined here because the header only forward-declares EndlessProof, and destroying its
// unique_ptr needs the complete type.
EndlessRun::~EndlessRun() = default;

void EndlessRun::Fields(FieldVisitor& v) {
  v("WinButton", WinButton);
  v("WinLabel", WinLabel);
  v("LoseButton", LoseButton);
  v("LoseLabel", LoseLabel);
  v("PauseButton", PauseButton);
  v("PauseLabel", PauseLabel);
  v("Pause", Pause);
  v("DeepestPanel", DeepestPanel);
  v("DeepestLabel", DeepestLabel);
  v("WinBox", WinBox);
  v("LoseBox", LoseBox);
  v("BoxGrowth", BoxGrowth);
}

bool EndlessRun::StoredOn() { return Prefs::GetInt(kOnKey, 0) != 0; }
int EndlessRun::StoredDepth() { return std::max(1, Prefs::GetInt(kDepthKey, 1)); }
int EndlessRun::StoredDeepest() { return std::max(0, Prefs::GetInt(kDeepestKey, 0)); }
bool EndlessRun::Offered() { return StoredOn() || SavePrefs::LevelsText() >= kUnlockWins; }

// --------------------------------------------------------------------------- lifecycle

void EndlessRun::Awake() {
  // Before the level manager's Start loads the first level: a run left on goes on.
  if (StoredOn())
    if (LevelManager* manager = LevelManager::Instance.get()) manager->Source = this;
  // A proof already given through SetProof is kept.
  if (!_proof && MakeProof) _proof = MakeProof();
}

void EndlessRun::Start() {
  // The authored heights must be read before ShowButtons runs below, since it changes sizeDelta.
  if (WinBox) _winBoxHeight = WinBox->sizeDelta.y;
  if (LoseBox) _loseBoxHeight = LoseBox->sizeDelta.y;
  // Remember the children anchored at mid-height: they shift when their frame grows, so
  // ShowButtons has to move them back into place.
  for (const Ref<UiRect>& box : {WinBox, LoseBox}) {
    if (!box) continue;
    const Transform& frame = box->transform();
    for (int i = 0; i < frame.childCount(); ++i)
      if (UiRect* rect = frame.GetChild(i).gameObject().GetComponent<UiRect>();
          rect && rect->anchorMin.y == 0.5f && rect->anchorMax.y == 0.5f)
        _centred.emplace_back(Ref<UiRect>(rect), rect->anchoredPosition.y);
  }
  const Ref<EndlessRun> self(this);
  for (const Ref<Button>& button : {WinButton, LoseButton, PauseButton})
    if (button)
      button->onClick.AddListener([self] {
        if (self) self->Toggle();
      });
  ShowButtons();
  ShowDeepest();
}

void EndlessRun::Update() {
  // The seed is copied out because LevelToPlay moves the proof on to the next depth while this one
  // is still to be replayed after a loss. A search that proved nothing leaves _provenDepth alone,
  // and SeedFor then falls back to the built-in table.
  if (_proof)
    if (const auto search = _proof->Poll(); search && search->proven && _proof->depth() != _provenDepth) {
      _provenDepth = _proof->depth();
      _provenSeed = search->seed;
    }
  ShowButtons();
}

void EndlessRun::SetProof(std::unique_ptr<EndlessProof> proof) {
  _proof = std::move(proof);
  // Forgets the old proof's seed too. Depths start at 1, so 0 matches none of them.
  _provenDepth = 0;
}

// --------------------------------------------------------------------------- entering and leaving

void EndlessRun::Enter() {
  LevelManager* manager = LevelManager::Instance.get();
  if (!manager) return;
  if (Pause) Pause->Resume();
  // The flag and the Source are both set before the reload, so the level loaded next is the run's.
  // Without a manager nothing is stored and the run stays off.
  Prefs::SetInt(kOnKey, 1);
  manager->Source = this;
  manager->ReloadStoredLevel();
  ShowButtons();
}

void EndlessRun::Leave() {
  LevelManager* manager = LevelManager::Instance.get();
  if (Pause) Pause->Resume();
  // Cleared even without a manager, so that Awake does not take the run up again at the next
  // start.
  Prefs::SetInt(kOnKey, 0);
  if (manager) {
    manager->Source = nullptr;
    manager->ReloadStoredLevel();
  }
  ShowButtons();
  ShowDeepest();
}

void EndlessRun::Toggle() {
  if (StoredOn())
    Leave();
  else if (Offered())
    Enter();
  // Not open yet: the button's label says what opens it.
}

// --------------------------------------------------------------------------- the levels

std::uint64_t EndlessRun::SeedFor(int depth) {
  if (depth == _provenDepth) return _provenSeed;
  // Not proven beside the game (yet, or not on this build): the seed proven when it was built.
  return BuiltInEndlessLevel(depth).seed;
}

bool EndlessRun::BuildLevel(int depth) {
  const std::uint64_t seed = SeedFor(depth);
  // Must come from the same source as the seed, because a seed was proven at one difficulty only.
  // Past the table, the built-in level carries the difficulty of the row it repeats.
  const int difficulty = depth == _provenDepth ? EndlessDifficulty(depth) : BuiltInEndlessLevel(depth).difficulty;
  const std::string name = "Endless" + std::to_string(depth);
  std::string errors;
  auto root = LoadLevelText(WriteLevelJson(LevelGenerator::Generate(seed, difficulty)), name, Assets::Get(), errors);
  if (!root) {
    Log::ErrorF("Endless: depth {} (seed {}) did not load: {}", depth, seed, errors);
    return false;
  }
  root->SetName(name);
  // Replaced only once the load succeeded, so a failure leaves the earlier template and its depth
  // in step. The replaced template is destroyed here.
  _level = std::move(root);
  _levelDepth = depth;
  _levelSeed = seed;
  return true;
}

const Level* EndlessRun::LevelToPlay() {
  const int depth = StoredDepth();
  // A replay after a loss finds its depth already held and reuses the same template, even if a
  // different seed was proven meanwhile.
  if ((_levelDepth != depth || !_level) && !BuildLevel(depth)) {
    // The run cannot go on: the main levels take over rather than no level at all.
    Log::Error("Endless: the run is left for the main levels", this);
    Prefs::SetInt(kOnKey, 0);
    if (LevelManager* manager = LevelManager::Instance.get()) manager->Source = nullptr;
    ShowButtons();
    return nullptr;
  }
  // Depth counts as reached when it is played, not when it is won.
  if (depth > StoredDeepest()) Prefs::SetInt(kDeepestKey, depth);
  ShowDeepest();
  // The next depth is proven while this one is played.
  if (_proof && _proof->depth() != depth + 1) _proof->Begin(depth + 1);
  return LevelOf(*_level);
}

// Only the stored depth moves; the next LevelToPlay sees the mismatch and builds. The cap keeps
// the sum within int: depth 12 becomes 13, and the count stops at 2^29 + 1.
void EndlessRun::LevelWon() { Prefs::SetInt(kDepthKey, std::min(StoredDepth(), 1 << 29) + 1); }

std::string EndlessRun::Title() const { return "Endless " + std::to_string(StoredDepth()); }
std::string EndlessRun::AnalyticsLevel() const { return "endless-" + std::to_string(StoredDepth()); }

// --------------------------------------------------------------------------- the buttons and the HUD

void EndlessRun::ShowButtons() {
  const int state = StoredOn() ? 2 : (Offered() ? 1 : 0);
  // Update calls this each frame, so the widgets are touched only when the state changes.
  if (state == _shownState) return;
  _shownState = state;
  // The result screens offer the run only once it is open; their boxes grow by its row.
  for (const Ref<Button>& button : {WinButton, LoseButton})
    if (button) button->gameObject().SetActive(state != 0);
  // Sizes are worked out from the authored height, not the current one, so going from state 1 to 2
  // does not grow a box twice. With BoxGrowth 190, a height of 600 becomes 790 and centred
  // contents rise by 95. A negative height was never read, and its box is left alone.
  for (auto [box, height] : {std::pair{WinBox, _winBoxHeight}, std::pair{LoseBox, _loseBoxHeight}})
    if (box && height >= 0) box->sizeDelta.y = height + (state != 0 ? BoxGrowth : 0);
  for (const auto& [rect, y] : _centred)
    if (rect) rect->anchoredPosition.y = y + (state != 0 ? BoxGrowth / 2 : 0);
  for (const Ref<Text>& label : {WinLabel, LoseLabel})
    if (label) label->text = state == 2 ? "Back to levels" : "Endless mode";
  // The pause panel always has it, and says what opens it.
  if (PauseLabel)
    PauseLabel->text = state == 2   ? "Back to levels"
                       : state == 1 ? "Endless mode"
                                    : "Endless: win " + std::to_string(kUnlockWins) + " levels";
}

void EndlessRun::ShowDeepest() {
  // Zero while the run is off, which hides the panel whatever the stored record is.
  const int deepest = StoredOn() ? StoredDeepest() : 0;
  if (deepest == _shownDeepest) return;
  _shownDeepest = deepest;
  if (DeepestPanel) DeepestPanel->SetActive(deepest > 0);
  if (DeepestLabel) DeepestLabel->text = "Best " + std::to_string(deepest);
}

}  // namespace game
