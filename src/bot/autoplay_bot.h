#pragma once
// AutoplayBot: plays the game the way a player does, through pointer events only. Each frame it
// looks at the level as a player sees it — where the character, the enemies and their health, the
// water balls in flight, the coins, the walls, the obstacles and the open exit are — and presses,
// drags and releases at screen points through the main camera. It never moves an object or calls
// game code.
//
// A plan is a chain of teleports over a grid of landing points: walls and obstacles are no place to
// land, every hop stays inside the teleport's range, and the chain ends beside the nearest living
// enemy (the sword then strikes by itself), on a coin's far side once the level is safe, or in the
// open exit. A water ball flying at the character is dodged by a sideways hop.
//
// The profile (bot_profile.h) says whose hand and eye play: the expert presses for four frames and
// knows the range; the newcomer plays like a person meeting the game (human_hand.h), knows the
// range only from the ring the floor shows while it aims, keeps its hops to 0.9 of that ring
// (the whole ring and landings up to a floor's edge only when no shorter hop on the screen leads
// anywhere, as a person hops across a gap to a floor in sight), heads for the tutorial's mark, and
// lifts the finger only over a ready marker.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bot/bot_profile.h"
#include "bot/human_hand.h"
#include "platform/app/frame_driver.h"
#include "platform/core/math.h"

namespace game {

class HopPlanner;
class World;

class AutoplayBot : public FrameDriver {
 public:
  enum class Mode {
    OneLevel,     // stops acting once the level is won or lost (the level table)
    KeepPlaying,  // presses "next" after a win and "restart" after a loss
  };
  enum class Outcome { Playing, Won, Lost };

  explicit AutoplayBot(Mode mode, const BotProfile& profile = BotProfile::Expert())
      : _mode(mode), _profile(profile), _hand(profile) {}

  void BeforeStep(World& world, long frame, float& deltaSeconds) override;
  bool OwnsInput() const override { return true; }

  // What the screens show right now: the win screen, the lose screen, or neither.
  static Outcome ReadOutcome(World& world);

  int teleports() const { return _teleports; }
  // Releases that left the character where it stood.
  int refusedReleases() const { return _refused; }
  const BotProfile& profile() const { return _profile; }
  // Why the bot gave the current level up (a goal it found no way to for a while), or empty while
  // it plays. A level given up is a loss.
  const std::string& gaveUp() const { return _gaveUp; }
  // Landing points of the last plan's grid: never more than a fixed budget, whatever the floor.
  std::size_t lastPlanCells() const { return _lastPlanCells; }

  // The level as the bot reads it from the screen (defined in the .cpp).
  struct View;

 private:
  // One hop being performed: press, hold while the marker settles, release.
  struct Hop {
    Vec3 target;  // floor point the character should land on
    int heldFrames = 0;
    bool released = false;
    int framesSinceRelease = 0;
    Vec3 from;
  };

  void Think(World& world, const View& view);
  void Perform(World& world, const View& view);
  void PressButtonOf(World& world, Outcome outcome);
  std::optional<Vec3> ChooseHop(const View& view);
  // The same, over landings `edge` from a floor's edges, the first hop only to a point `shown`
  // accepts (any point when empty).
  std::optional<Vec3> ChooseHop(const View& view, const std::function<bool(Vec3)>& shown, float edge);
  std::optional<Vec3> DodgeHop(const View& view) const;
  std::optional<Vec3> CoinHop(const View& view, const HopPlanner& planner, Vec3 coin) const;
  int CoinTries(Vec3 coin) const;
  // The newcomer's way (the end of the .cpp).
  void PlayLikeAPerson(World& world, View& view, float realSeconds);
  void HoldLikeAPerson(World& world, const View& view);
  std::optional<Vec3> MarkHop(const View& view, const HopPlanner& planner) const;
  std::optional<Vec3> PullBack(const View& view) const;

  Mode _mode;
  std::optional<Hop> _hop;
  int _teleports = 0;
  int _waitFrames = 0;                           // frames to wait before the next decision
  int _failedHops = 0;                           // hops in a row that did not move the character
  std::vector<Vec3> _badTargets;                 // landing points that failed; avoided from then on
  std::vector<std::pair<Vec3, int>> _coinTries;  // hops made at each coin
  int _buttonFrames = 0;                         // press/release steps of a result-screen button
  Outcome _lastOutcome = Outcome::Playing;
  int _refused = 0;

  // The newcomer's hand and what it has learnt.
  BotProfile _profile;
  HumanHand _hand;
  float _seenRange = 0;  // the ring's radius, once the floor has shown it
  Vec3 _personTarget{0, 0, 0};
  Vec3 _releasedFrom{0, 0, 0};
  bool _landingDue = false;
  int _slides = 0;     // corrections of the press being held
  bool _wide = false;  // the press uses the whole ring: no shorter hop on the screen led anywhere

  std::string _noWay;       // the last plan's goal and why no hop leads to it; empty when one did
  double _noWaySince = -1;  // game time of the first plan in a row with no way; -1: none
  std::string _gaveUp;
  std::size_t _lastPlanCells = 0;
};

}  // namespace game
