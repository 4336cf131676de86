/*
 * Folds the world into one 64-bit FNV-1a value. Deferred bone poses are applied first, then each
 * root's tree is walked with a parent mixed in before its children, and four stored integers go in
 * last. Each step multiplies the running hash, so the order of objects and keys counts as well as
 * their values.
 */
#include "bot/state_hash.h"

#include <cstring>

#include "combat/ability_health.h"
#include "combat/character.h"
#include "platform/anim/animation_system.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"
#include "save/save_prefs.h"

namespace game {
namespace {

constexpr std::uint64_t kPrime = 1099511628211ull;

void Mix(std::uint64_t& h, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    h ^= (v >> (8 * i)) & 0xffu;
    h *= kPrime;
  }
}
// Hashes the bit pattern, so the smallest drift counts and 0.0 differs from -0.0.
void Mix(std::uint64_t& h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  Mix(h, bits);
}
void Mix(std::uint64_t& h, const std::string& s) {
  for (unsigned char c : s) {
    h ^= c;
    h *= kPrime;
  }
  // The length closes the string, so "ab" then "c" does not feed the same bytes as "a" then "bc".
  Mix(h, static_cast<std::uint32_t>(s.size()));
}

void MixTree(std::uint64_t& h, const GameObject& o) {
  Mix(h, o.name());
  Mix(h, static_cast<std::uint32_t>(o.activeSelf()));
  const Vec3 p = o.transform().position();
  const Quat q = o.transform().rotation();
  for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) Mix(h, v);
  if (Character* c = o.GetComponent<Character>())
    if (AbilityHealth* health = c->GetAbility<AbilityHealth>()) Mix(h, health->HP());
  for (std::size_t i = 0; i < o.childCount(); ++i) MixTree(h, o.child(i));
}

}  // namespace

std::uint64_t StateHash(World& world) {
  // Characters out of view may have left their bones' pose for later; the hash reads every bone.
  if (auto* animation = world.FindService<AnimationSystem>()) animation->ApplyDeferredPoses();
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < world.rootCount(); ++i) MixTree(h, world.root(i));
  for (std::string_view key :
       {SavePrefs::kMoneyKey, SavePrefs::kLevelsProgressKey, SavePrefs::kLevelsTextKey, SavePrefs::kTutorPassedKey})
    Mix(h, static_cast<std::uint32_t>(Prefs::GetInt(key, 0)));
  return h;
}

}  // namespace game
