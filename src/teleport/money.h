#pragma once
// Money: marks a coin. A coin is an object on the layer "Money" with this component; the teleport
// banks the coins its path crosses.

#include "platform/scene/behaviour.h"

namespace game {

class Money : public Behaviour {};

}  // namespace game
