#include <gtest/gtest.h>

#include <set>

#include "combat_fixture.h"
#include "platform/scene/instance_pool.h"

namespace game {
namespace {

using namespace game::test;
using ObjectPool::Gun::BulletObjectPoolOptimized;
using ObjectPool::Gun::EnemyRagdoolPool;
using ObjectPool::Gun::HitObjectPool;

// What differs between the three pools: the pooled type, the member names and how a template of
// it is made.
struct BulletPoolTraits {
  using Pool = BulletObjectPoolOptimized;
  using Item = Bullet;
  static constexpr auto kTemplate = &Pool::bulletTemplate;
  static std::vector<Ref<Item>>& List(Pool& p) { return p.bullets; }
  static Item* Get(Pool& p) { return p.GetBullet(); }
  static std::unique_ptr<GameObject> MakeTemplate() { return CombatField::BallTemplate(); }
};
struct RagdollPoolTraits {
  using Pool = EnemyRagdoolPool;
  using Item = Character;
  static constexpr auto kTemplate = &Pool::Template;
  static std::vector<Ref<Item>>& List(Pool& p) { return p.vfx; }
  static Item* Get(Pool& p) { return p.GetCharacter(); }
  static std::unique_ptr<GameObject> MakeTemplate() {
    auto t = GameObject::CreateDetached("Double");
    t->AddComponent<Character>();
    t->AddComponent<AbilityAnimate>();
    return t;
  }
};
struct HitPoolTraits {
  using Pool = HitObjectPool;
  using Item = HitEffect;
  static constexpr auto kTemplate = &Pool::vfxTemplate;
  static std::vector<Ref<Item>>& List(Pool& p) { return p.vfx; }
  static Item* Get(Pool& p) { return p.GetVFX(); }
  static std::unique_ptr<GameObject> MakeTemplate() { return CombatField::EffectTemplate(true); }
};

template <class Traits>
class FreeListPool : public ::testing::Test {
 protected:
  using Pool = typename Traits::Pool;
  using Item = typename Traits::Item;
  static constexpr int kInitial = Pool::INITIAL_POOL_SIZE;
  static constexpr int kMax = Pool::MAX_POOL_SIZE;

  Pool& MakePool() {
    return f.MakePool<Pool, Item>("Pool", Traits::kTemplate, *original->template GetComponent<Item>());
  }
  std::vector<Ref<Item>>& List(Pool& p) { return Traits::List(p); }
  Item* Get(Pool& p) { return Traits::Get(p); }

  CombatField f;
  std::unique_ptr<GameObject> original = Traits::MakeTemplate();
};

using PoolKinds = ::testing::Types<BulletPoolTraits, RagdollPoolTraits, HitPoolTraits>;
class PoolNames {
 public:
  template <class T>
  static std::string GetName(int) {
    if (std::is_same_v<T, BulletPoolTraits>) return "Bullets";
    if (std::is_same_v<T, RagdollPoolTraits>) return "Ragdolls";
    return "HitEffects";
  }
};
TYPED_TEST_SUITE(FreeListPool, PoolKinds, PoolNames);

// After its start the pool holds its initial copies, inactive children of its object that know
// their pool, and hands them out in the order they were made; one more request makes one more.
TYPED_TEST(FreeListPool, FillsAtStartHandsOutInOrderOfMakingThenMakesOneMore) {
  auto& pool = this->MakePool();
  this->f.Step();
  auto& list = this->List(pool);
  ASSERT_EQ(static_cast<int>(list.size()), this->kInitial);
  for (const auto& item : list) {
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->gameObject().activeSelf());
    EXPECT_EQ(item->transform().parent(), &pool.transform());
    EXPECT_EQ(item->objectPool.get(), &pool);
  }
  for (int i = 0; i < this->kInitial; ++i) EXPECT_EQ(this->Get(pool), list[static_cast<std::size_t>(i)].get()) << i;
  auto* extra = this->Get(pool);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(static_cast<int>(list.size()), this->kInitial + 1);
  EXPECT_EQ(extra, list.back().get());
  EXPECT_FALSE(extra->gameObject().activeSelf());
}

TYPED_TEST(FreeListPool, StopsMakingAtTheMaximum) {
  auto& pool = this->MakePool();
  this->f.Step();
  std::set<typename TestFixture::Item*> handed;
  for (int i = 0; i < this->kMax; ++i) handed.insert(this->Get(pool));
  EXPECT_EQ(static_cast<int>(handed.size()), this->kMax);
  EXPECT_EQ(handed.count(nullptr), 0u);
  EXPECT_EQ(this->Get(pool), nullptr);
  EXPECT_EQ(static_cast<int>(this->List(pool).size()), this->kMax);
}

TYPED_TEST(FreeListPool, LastReturnedIsFirstHandedOut) {
  auto& pool = this->MakePool();
  this->f.Step();
  auto* a = this->Get(pool);
  auto* b = this->Get(pool);
  pool.ConfigureDeactivated(*a);
  pool.ConfigureDeactivated(*b);
  EXPECT_EQ(this->Get(pool), b);
  EXPECT_EQ(this->Get(pool), a);
}

// A destroyed head reads as an empty list: each request then makes one new copy.
TYPED_TEST(FreeListPool, ADestroyedHeadMakesTheNextRequestMakeANewCopy) {
  auto& pool = this->MakePool();
  this->f.Step();
  Destroy(pool.firstAvailable->gameObject());
  this->f.Step();
  auto* fresh = this->Get(pool);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh, this->List(pool).back().get());
  EXPECT_EQ(static_cast<int>(this->List(pool).size()), this->kInitial + 1);
}

// A request in the very frame the pool is made, before its start: the pool fills first, so the
// copy handed out never comes back through the fill and every later copy is distinct.
TYPED_TEST(FreeListPool, ARequestBeforeThePoolStartsFindsItFilled) {
  auto& pool = this->MakePool();
  auto* early = this->Get(pool);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early, this->List(pool).front().get());
  this->f.Step();  // the pool's own start
  EXPECT_EQ(static_cast<int>(this->List(pool).size()), this->kInitial);
  std::set<typename TestFixture::Item*> handed{early};
  for (int i = 1; i < this->kInitial; ++i) handed.insert(this->Get(pool));
  EXPECT_EQ(static_cast<int>(handed.size()), this->kInitial);
  EXPECT_EQ(static_cast<int>(this->List(pool).size()), this->kInitial);
  EXPECT_EQ(handed.count(this->Get(pool)), 0u);  // the next one is new
}

TYPED_TEST(FreeListPool, WithoutATemplateLogsAndHandsOutNothing) {
  GameObject& o = this->f.world.CreateGameObject("Pool");
  auto& pool = o.template AddComponent<typename TestFixture::Pool>();
  this->f.Step();
  EXPECT_EQ(this->f.tw.log.Count(LogLevel::Error, "Need a reference to the bullet prefab"), 1);
  EXPECT_EQ(this->Get(pool), nullptr);
  EXPECT_TRUE(this->List(pool).empty());
}

// Enemies that start before the ragdoll pool in the same frame still each get a distinct spare.
TEST(EnemyRagdoolPool, EnemiesStartingBeforeThePoolEachGetTheirOwnSpare) {
  CombatField f;
  std::vector<Character*> enemies;
  for (int i = 0; i < 3; ++i)
    enemies.push_back(&f.MakeCharacter("Enemy" + std::to_string(i), {float(i), 0, 0}, Side::Enemy, 10,
                                       [&](GameObject& o) { f.AddAnimation(o); }));
  auto original = RagdollPoolTraits::MakeTemplate();
  auto& pool = f.MakePool<EnemyRagdoolPool, Character>("Pool", &EnemyRagdoolPool::Template,
                                                       *original->GetComponent<Character>());
  f.Step();
  std::set<Character*> spares;
  for (Character* e : enemies) spares.insert(e->GetAbility<AbilityAnimate>()->ragdool.get());
  EXPECT_EQ(spares.size(), 3u);
  EXPECT_EQ(spares.count(nullptr), 0u);
  EXPECT_EQ(pool.vfx.size(), 10u);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(spares.count(pool.GetCharacter()), 0u);
  // A spare is constructed but never started: its own abilities stay uninitialized.
  Character& spare = **spares.begin();
  EXPECT_TRUE(spare.IsConstructed());
  EXPECT_FALSE(spare.IsInitialized());
  EXPECT_FALSE(spare.GetAbility<AbilityAnimate>()->ragdool);
}

// A character's life time sends it back to the pool that made it and switches it off.
TEST(EnemyRagdoolPool, ALifeTimeRunsOutBackIntoThePool) {
  CombatField f;
  auto original = RagdollPoolTraits::MakeTemplate();
  auto& pool = f.MakePool<EnemyRagdoolPool, Character>("Pool", &EnemyRagdoolPool::Template,
                                                       *original->GetComponent<Character>());
  f.Step();
  Character& spare = *pool.GetCharacter();
  spare.gameObject().SetActive(true);
  spare.SetLifeTime(1);
  f.StepSeconds(0.9f);
  EXPECT_TRUE(spare.gameObject().activeSelf());
  EXPECT_NE(pool.firstAvailable.get(), &spare);
  f.StepSeconds(0.2f);
  EXPECT_FALSE(spare.gameObject().activeSelf());
  EXPECT_EQ(pool.GetCharacter(), &spare);
}

struct EffectCase {
  const char* name;
  bool particles;
  bool onlyDeactivate;
  bool fromPool;  // else made by the host's instance pool, without a pool of its own
  bool active;    // after its particles are long over
  bool alive;
  bool backInPool;
};

class HitEffectEnd : public ::testing::TestWithParam<EffectCase> {};

// A sword's splash from the host's instance pool goes back to that pool when it ends, so strikes
// reuse it instead of leaving a dead copy under the level each time.
TEST(HitEffect, ASplashFromTheInstancePoolIsHandedBackAndReused) {
  CombatField f;
  auto original = CombatField::EffectTemplate(true);
  auto& spawner = f.world.GetService<InstancePool>();
  GameObject& first = spawner.Spawn(*original, &f.level->transform());
  f.StepSeconds(2);
  EXPECT_FALSE(first.activeSelf());
  EXPECT_FALSE(spawner.IsHandedOut(first));
  EXPECT_EQ(spawner.SpareCount(*original), 1u);
  EXPECT_EQ(&spawner.Spawn(*original, &f.level->transform()), &first);
}

TEST_P(HitEffectEnd, GoesBackSwitchesOffOrDestroysItselfWhenItsParticlesEnd) {
  const EffectCase& tc = GetParam();
  CombatField f;
  auto original = CombatField::EffectTemplate(tc.onlyDeactivate, tc.particles);
  auto& pool = f.MakePool<HitObjectPool, HitEffect>("HitPool", &HitObjectPool::vfxTemplate,
                                                    *original->GetComponent<HitEffect>());
  f.Step();
  HitEffect* effect = nullptr;
  if (tc.fromPool) {
    effect = pool.GetVFX();
    effect->gameObject().SetActive(true);
  } else {
    effect = &f.world.Instantiate(*original->GetComponent<HitEffect>());
  }
  const Ref<HitEffect> handle(effect);
  f.StepSeconds(0.4f);
  EXPECT_TRUE(handle && handle->gameObject().activeSelf()) << "out for at least half a second";
  f.StepSeconds(2);
  EXPECT_EQ(static_cast<bool>(handle), tc.alive);
  if (handle) {
    EXPECT_EQ(handle->gameObject().activeSelf(), tc.active);
  }
  EXPECT_EQ(pool.firstAvailable.get() == effect && handle, tc.backInPool);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HitEffectEnd,
    ::testing::Values(EffectCase{"PooledGoesBackAndOff", true, true, true, false, true, true},
                      EffectCase{"WithoutPoolOnlyGoesOff", true, true, false, false, true, false},
                      EffectCase{"NotOnlyDeactivateDestroysItself", true, false, true, false, false, false},
                      EffectCase{"WithoutParticlesStaysOnForEver", false, true, true, true, true, false}),
    [](const ::testing::TestParamInfo<EffectCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace game
