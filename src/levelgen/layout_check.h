#pragma once
// The rules every level keeps, checked on a generated layout before it is written: the player
// starts on the floor, floor pieces are at most 2.5 apart, every enemy and the exit have floor
// beside them that hops of at most 3.4 reach from the start (a margin under the teleport's 4 and the
// 3.6 the levels are made for) without landing in a wall, beside a hazard or on an enemy, every enemy
// stands within 20 of the start (the camera opens on all of them), the floor runs at most 39 along
// the level (further, the open exit leaves the picture while the player fights near the start), and
// every coin lies on the floor clear of the walls. Integer arithmetic only, so a layout is accepted
// or refused alike everywhere.

#include <string>

#include "levelgen/generated_level.h"

namespace game {

struct LayoutRules {
  static constexpr int kHop = 34;              // longest hop, tenths
  static constexpr int kGap = 25;              // widest gap between floor pieces
  static constexpr int kFloorInset = 4;        // a landing keeps this far inside the floor's edge
  static constexpr int kWallClearance = 6;     // the marker's half size and a margin
  static constexpr int kHazardClearance = 8;   // from a spike strip
  static constexpr int kBladeClearance = 14;   // from a blade's line (its disc and a margin)
  static constexpr int kEnemyBody = 9;         // no landing this close to an enemy
  static constexpr int kFightWithin = 14;      // a landing this near each enemy and the exit
  static constexpr int kEnemyFromStart = 200;  // every enemy this near the start
  static constexpr int kNarrowSide = 70;       // a floor piece is at most this wide one way or the other
  static constexpr int kLongest = 390;         // the floor's extent along the level
  static constexpr int kCell = 3;              // grid of landing points
};

// Empty when `level` keeps every rule; otherwise the first rule it breaks, in words.
std::string CheckLayout(const GeneratedLevel& level);

// The number of hops the shortest chain from the start to the exit takes (with the enemies standing
// where they are); -1 when there is none.
int HopsToExit(const GeneratedLevel& level);

}  // namespace game
