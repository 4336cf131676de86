#pragma once
// StateHash: one number for the state a run ends in — every object's name, activity and world
// placement, every character's hit points, the coin, progress and win counters. Two runs that
// end the same way give the same hash; any drift in placement, health or counters changes it.

#include <cstdint>

namespace game {

class World;

std::uint64_t StateHash(World& world);

}  // namespace game
