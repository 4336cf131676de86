/*
 * Sets up the ready-made profiles and finds them by name: the expert is the struct's defaults
 * unchanged, and the newcomer overrides the fields where its hand differs.
 */
#include "bot/bot_profile.h"

namespace game {

BotProfile BotProfile::Expert() { return BotProfile{}; }

BotProfile BotProfile::Newcomer() {
  BotProfile p;
  p.name = "newcomer";
  p.human = true;
  p.reactionSeconds = 0.3f;
  p.minHoldSeconds = 0.8f;
  p.aimErrorReference = 15;
  p.knowsRange = false;
  p.followsTutorial = true;
  p.usesFinger = true;
  return p;
}

std::optional<BotProfile> BotProfile::Named(std::string_view name) {
  if (name == "expert") return Expert();
  if (name == "newcomer") return Newcomer();
  return std::nullopt;
}

}  // namespace game
