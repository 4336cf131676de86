#pragma once
// Money: marks a coin. A coin is an object on the layer "Money" with this component; the teleport
// banks the coins its path crosses, and says so on the coin before it destroys it, so that what
// shows a banked coin (the level's coin effect) tells it from one that went another way.

#include "platform/scene/behaviour.h"

namespace game {

class Money : public Behaviour {
 public:
  bool banked = false;  // set by the teleport as it banks the coin; run-time state, never authored
};

}  // namespace game
