// A character out of every view leaves its bones' pose for later, and nothing of the game can tell:
// the same events at the same frames, the same bones once anything reads them, the same skin
// matrices the frame it comes into view, and no deferral at all where something besides meshes
// hangs on the bones.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/anim/humanoid_recipe.h"
#include "platform/anim/ragdoll_body.h"
#include "platform/anim/skinned_mesh_renderer.h"
#include "platform/physics/box_collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "support/test_world.h"

namespace game {
namespace {

AnimationClip MakeClip(float length, bool loop, float amplitude, std::vector<AnimationEvent> events) {
  AnimationClip clip;
  clip.length = length;
  clip.loop = loop;
  for (const BoneDef& bone : HumanoidSkeleton().bones) {
    BoneTrack t;
    t.bone = bone.name;
    for (int k = 0; k <= 6; ++k) {
      const float time = length * static_cast<float>(k) / 6;
      t.rotation.push_back({time, math::Euler(amplitude * std::sin(time * 7.0f), amplitude * 0.3f * k, 0)});
    }
    t.position.push_back({0, bone.localPosition});
    clip.tracks.push_back(std::move(t));
  }
  clip.events = std::move(events);
  clip.Normalize();
  return clip;
}

// Writes each event with the frame and where the right hand was when it came.
class HandWatcher : public Behaviour {
 public:
  bool OnAnimationEvent(std::string_view name) override {
    const Vec3 hand = FindHand(transform())->position();
    journal.push_back(fmt::format("{} {} {} {} {}", world()->time.frameCount, name, hand.x, hand.y, hand.z));
    return true;
  }
  static Transform* FindHand(Transform& t) {
    if (t.gameObject().name() == "Hand.R") return &t;
    for (int i = 0; i < t.childCount(); ++i)
      if (Transform* found = FindHand(t.GetChild(i))) return found;
    return nullptr;
  }
  std::vector<std::string> journal;
};

// Two characters, one before the camera and one far beside it, swinging every 45 frames.
struct Scene {
  Scene() {
    GameObject& cam = tw.world.CreateGameObject("Camera");
    cam.transform().SetPosition({0, 1, -6});
    camera = &cam.AddComponent<Camera>();
    body = BuildHumanoidMesh({}, "body");
    near = &Character("Near", {0, 0, 0});
    far = &Character("Far", {200, 0, 0});
  }
  Animator& Character(const char* name, Vec3 at) {
    GameObject& root = tw.world.CreateGameObject(name);
    root.transform().SetPosition(at);
    GameObject& o = root.CreateChild("Body");
    HumanoidSkeleton().Build(o.transform());
    auto& skin = o.AddComponent<SkinnedMeshRenderer>();
    skin.sharedMesh = AssetRef<Mesh>(&body, "body");
    skin.BindBones(o.transform());
    skin.rootBone = Ref<Transform>(o.transform().Find("Hips"));
    o.AddComponent<HandWatcher>();
    auto& a = o.AddComponent<Animator>();
    a.states = {{"Idle", {&idle, "Idle"}, 1, ""}, {"Attack", {&attack, "Attack"}, 1, "Idle"}};
    a.Play("Idle");
    return a;
  }
  // One frame; with `render`, the camera's pass is built after it, as the render phase would.
  void Frame(bool render) {
    if (frames++ % 45 == 10) {
      near->Play("Attack");
      far->Play("Attack");
    }
    tw.Step();
    if (render) tw.world.GetService<Renderer>().BuildPass(*camera);
  }

  AnimationClip idle = MakeClip(1.3f, true, 8, {{0.4f, "Breath"}});
  AnimationClip attack = MakeClip(0.7f, false, 50, {{0.3f, "Hit"}, {0.7f, "OffCD"}});
  test::TestWorld tw;
  Mesh body;
  Camera* camera = nullptr;
  Animator *near = nullptr, *far = nullptr;
  int frames = 0;
};

void ExpectSameBones(const Transform& a, const Transform& b) {
  SCOPED_TRACE(a.gameObject().Path());
  EXPECT_EQ(a.localPosition(), b.localPosition());
  EXPECT_EQ(a.localRotation(), b.localRotation());
  EXPECT_EQ(a.localToWorldMatrix(), b.localToWorldMatrix());
  ASSERT_EQ(a.childCount(), b.childCount());
  for (int i = 0; i < a.childCount(); ++i) ExpectSameBones(a.GetChild(i), b.GetChild(i));
}

TEST(DeferredPose, AFarCharacterIsPosedOnlyWhenReadAndNothingElseChanges) {
  Scene drawn, headless;
  int farDeferred = 0, nearDeferred = 0;
  for (int i = 0; i < 200; ++i) {
    drawn.Frame(true);
    headless.Frame(false);
    farDeferred += drawn.far->poseDeferred();
    nearDeferred += drawn.near->poseDeferred();
    EXPECT_FALSE(headless.far->poseDeferred()) << "nothing is drawn, nothing is known out of view";
  }
  EXPECT_GT(farDeferred, 150) << "the far one waits most frames: its idle and swings have few events";
  EXPECT_EQ(nearDeferred, 0);
  for (Animator* Scene::*who : {&Scene::near, &Scene::far}) {
    EXPECT_EQ((drawn.*who)->gameObject().GetComponent<HandWatcher>()->journal,
              (headless.*who)->gameObject().GetComponent<HandWatcher>()->journal)
        << "the same events at the same frames, each seeing the same hand";
  }
  EXPECT_FALSE(drawn.far->gameObject().GetComponent<HandWatcher>()->journal.empty());

  // A ragdoll copying the far one gets its exact pose.
  auto ragdollOf = [](Scene& s) -> Transform& {
    GameObject& r = s.tw.world.CreateGameObject("Ragdoll");
    HumanoidSkeleton().Build(r.transform());
    r.AddComponent<RagdollBody>().CopyPose(s.far->transform());
    return r.transform();
  };
  ExpectSameBones(ragdollOf(drawn), ragdollOf(headless));
  drawn.tw.world.GetService<AnimationSystem>().ApplyDeferredPoses();
  ExpectSameBones(drawn.far->transform(), headless.far->transform());

  // The frame the camera turns to it, it is drawn in its exact pose.
  for (int i = 0; i < 7; ++i) {
    drawn.Frame(true);
    headless.Frame(false);
  }
  ASSERT_TRUE(drawn.far->poseDeferred());
  drawn.camera->transform().SetPosition({200, 1, -6});
  const ScenePass& pass = drawn.tw.world.GetService<Renderer>().BuildPass(*drawn.camera);
  ASSERT_EQ(pass.opaque.size(), 1u);
  std::vector<Mat4> expected;
  headless.far->gameObject().GetComponent<SkinnedMeshRenderer>()->ComputeSkinMatrices(expected);
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(pass.bones[pass.opaque[0].boneFirst + i], expected[i]) << "bone " << i;
}

TEST(DeferredPose, NotWhileAnythingButMeshesHangsBelowTheBones) {
  struct Case {
    const char* name;
    int addAtFrame;  // the collider is added under the right hand then; -1 never
  };
  for (const Case& c :
       {Case{"meshes only", -1}, Case{"a collider from the start", 0}, Case{"a collider added later", 30}}) {
    SCOPED_TRACE(c.name);
    Scene s;
    GameObject& sword = HandWatcher::FindHand(s.far->transform())->gameObject().CreateChild("Sword");
    sword.AddComponent<MeshRenderer>();
    int deferred = 0;
    for (int i = 0; i < 40; ++i) {
      if (i == c.addAtFrame) sword.CreateChild("Edge").AddComponent<BoxCollider>();
      s.Frame(true);
      deferred += s.far->poseDeferred();
      if (c.addAtFrame >= 0 && i >= c.addAtFrame) {
        ASSERT_FALSE(s.far->poseDeferred()) << "frame " << i;
      }
    }
    if (c.addAtFrame != 0) {
      EXPECT_GT(deferred, 10);
    }
  }
}

}  // namespace
}  // namespace game
