#pragma once
// EndlessRun: endless mode, a run of generated levels of rising difficulty after the main levels.
// Depth n plays the level of EndlessSeed's search for n (endless_seeds.h): the seed proven for it
// in the background while depth n - 1 was played (EndlessProof, where the build can prove beside the
// game), or else the one this build proved when it was made. Coins and purchases are the main
// levels' own; the main levels' progress stays where it was, and leaving the run goes back to it.
//
// What is stored (integer counters in the preference store): whether the run is on, the depth being
// played (a loss plays it again, a win goes one deeper), and the deepest depth ever reached, shown
// on the HUD. A restart of the game goes on where the run stood.
//
// One button on the win screen, one on the lose screen and one on the pause panel enter the run
// once the player has won kUnlockWins levels, and leave it while it is on. Before that the result
// screens do not show theirs, and the pause panel's says what opens the run. Put it on the level
// manager's object, after the LevelManager: it takes the manager's levels over in Awake, before the
// manager loads the first one. A level that does not load (it never should: each was proven) ends
// the run for the main levels.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "level/level_source.h"
#include "platform/ui/ui_widgets.h"

namespace game {

class EndlessProof;
class PauseUi;

class EndlessRun : public Behaviour, public LevelSource {
 public:
  static constexpr std::string_view kOnKey = "EndlessOn";
  static constexpr std::string_view kDepthKey = "EndlessDepth";
  static constexpr std::string_view kDeepestKey = "EndlessDeepest";
  static constexpr int kUnlockWins = 30;  // levels won (LevelsText) before the run is offered

  EndlessRun();
  // A copy holds no level and no proof of its own.
  EndlessRun(const EndlessRun& other);
  ~EndlessRun() override;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  // The stored state. The depth reads as 1 when never stored (or stored below 1).
  static bool StoredOn();
  static int StoredDepth();
  static int StoredDeepest();
  static bool Offered();  // the buttons show: the run is on, or enough levels were won

  // Starts the run at the stored depth (the main level left unfinished counts as lost), or leaves
  // it for the main level the progress names. Closes the pause panel when it is open.
  void Enter();
  void Leave();
  void Toggle();
  // Replaces the background proof (tests; null: none, the built-in seeds only).
  void SetProof(std::unique_ptr<EndlessProof> proof);
  // Makes the background proof of each run (the game's start sets it where the build can prove
  // beside the game); unset, the run plays the seeds proven when the game was built.
  static inline std::function<std::unique_ptr<EndlessProof>()> MakeProof;

  // The seed of the level loaded last (0 before the first).
  std::uint64_t playedSeed() const { return _levelSeed; }

  const Level* LevelToPlay() override;
  void LevelWon() override;
  std::string Title() const override;
  std::string AnalyticsLevel() const override;

  Ref<Button> WinButton;  // on the win screen
  Ref<Text> WinLabel;
  Ref<Button> LoseButton;  // on the lose screen
  Ref<Text> LoseLabel;
  Ref<Button> PauseButton;  // on the pause panel
  Ref<Text> PauseLabel;
  Ref<PauseUi> Pause;            // closed by the pause panel's button before the run starts or ends
  Ref<GameObject> DeepestPanel;  // on the HUD, shown while the run is on
  Ref<Text> DeepestLabel;        // in it: "Best 12", the deepest depth reached
  // The result screens' frames, taller by BoxGrowth while their button shows: a frame grows both
  // ways about its centre and what is centred in it moves up by half, so the title keeps its place
  // over the rest and the new row is room at the bottom.
  Ref<UiRect> WinBox;
  Ref<UiRect> LoseBox;
  float BoxGrowth = 190;  // reference pixels

 private:
  void ShowButtons();
  void ShowDeepest();
  bool BuildLevel(int depth);
  std::uint64_t SeedFor(int depth);

  std::unique_ptr<GameObject> _level;  // the template of the depth loaded last
  int _levelDepth = 0;
  std::uint64_t _levelSeed = 0;
  std::unique_ptr<EndlessProof> _proof;
  int _provenDepth = 0;  // the depth whose proof ended with a seed won, 0: none
  std::uint64_t _provenSeed = 0;
  int _shownState = -1;  // what the buttons show: -1 not yet, 0 hidden, 1 enter, 2 leave
  int _shownDeepest = -1;
  float _winBoxHeight = -1, _loseBoxHeight = -1;        // the frames' authored heights, read when it starts
  std::vector<std::pair<Ref<UiRect>, float>> _centred;  // the frames' centred contents, their authored heights
};

}  // namespace game
