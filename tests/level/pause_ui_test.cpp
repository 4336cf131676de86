// The pause panel: Escape, the HUD button and a lost focus open it; while it is open game time,
// timed routines and physics stand still, and they go on where they stood on resume. Settings are
// stored under their own keys and survive a restart of the store.

#include "level/pause_ui.h"

#include <gtest/gtest.h>

#include "framework/game_settings.h"
#include "platform/analytics/analytics.h"
#include "platform/physics/physics.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs.h"
#include "platform/prefs/temp_folder.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

namespace game::test {
namespace {

// Counts the ends of a half-second wait, over and over.
class Ticker : public Behaviour {
 public:
  void Start() override { StartRoutine(Tick()); }
  Routine Tick() {
    for (;;) {
      // The count rises only after a wait has run out, so a wait cut into by a pause shows as a
      // missing tick until the rest of its half second has passed.
      co_await Wait(0.5f);
      ++ticks;
    }
  }
  int ticks = 0;
};

class PauseTest : public ::testing::Test {
 public:
  // Builds the panel by hand in place of a loaded scene. The references are filled in after
  // AddComponent but before the first frame is stepped.
  PauseTest() {
    GameObject& canvas = world().CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<UiRect>();
    pause = &canvas.AddComponent<PauseUi>();
    panel = &world().CreateGameObject("Panel", &canvas.transform());
    pause->Panel = panel;
    pause->PauseButton = &MakeButton("PauseButton", canvas, {900, 1750});
    pause->ResumeButton = &MakeButton("Resume", *panel, {540, 1100});
    pause->SoundButton = &MakeButton("Sound", *panel, {540, 900});
    GameObject& label = world().CreateGameObject("SoundLabel", &pause->SoundButton->transform());
    pause->SoundLabel = &label.AddComponent<Text>();
    pause->AnalyticsButton = &MakeButton("Statistics", *panel, {540, 700});
    pause->AnalyticsLabel =
        &world().CreateGameObject("Label", &pause->AnalyticsButton->transform()).AddComponent<Text>();
    ticker = &world().CreateGameObject("Ticker").AddComponent<Ticker>();
    GameObject& body = world().CreateGameObject("Ball");
    // Nothing stands under the ball, so it keeps falling through the whole test and any stretch of
    // running physics lowers it.
    body.transform().SetPosition({0, 10, 0});
    body.AddComponent<SphereCollider>();
    body.AddComponent<Rigidbody>();
    ball = &body.transform();
    tw.Step(30);
  }

  Button& MakeButton(const std::string& name, GameObject& parent, Vec2 at) {
    GameObject& o = world().CreateGameObject(name, &parent.transform());
    UiRect& rect = o.AddComponent<UiRect>();
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = at;
    // The panel's buttons stand 200 apart and are 140 high, which leaves 60 between neighbours, so
    // a tap in the middle of one cannot land on another.
    rect.sizeDelta = {200, 140};
    o.AddComponent<Image>();
    return o.AddComponent<Button>();
  }
  // A tap in the middle of a button: down in one frame, up in the next.
  void Tap(const Button& button) {
    // Layout is brought up to date first, so the corners read below also hold for a panel that
    // opened in the last frame.
    world().GetService<UiSystem>().Layout();
    const UiRect& r = *button.gameObject().GetComponent<UiRect>();
    // Corners at (440, 830) and (640, 970), for example, give (540, 900).
    const Vec2 centre = (r.screenMin() + r.screenMax()) * 0.5f;
    world().input.Queue({InputEventKind::PointerDown, centre, 0});
    tw.Step();
    world().input.Queue({InputEventKind::PointerUp, centre, 0});
    tw.Step();
  }
  void Key(char key) {
    world().input.Queue({InputEventKind::KeyDown, {0, 0}, key});
    tw.Step();
    // The release is only queued and arrives with the caller's next step. The caller thus sees the
    // state right after the frame of the press.
    world().input.Queue({InputEventKind::KeyUp, {0, 0}, key});
  }
  World& world() { return tw.world; }

  // The order of these members matters: the store is built first and destroyed last, so the
  // installed scope and the world never outlive it.
  std::unique_ptr<PrefStore> store = PrefStore::OpenInMemory();
  PrefsInstallScope scope{*store};
  TestWorld tw;
  PauseUi* pause = nullptr;
  GameObject* panel = nullptr;
  Ticker* ticker = nullptr;
  Transform* ball = nullptr;
};

TEST_F(PauseTest, NothingAdvancesBehindThePanelAndEverythingGoesOnAfter) {
  ASSERT_FALSE(panel->activeSelf()) << "the panel starts hidden";
  const struct {
    const char* name;
    std::function<void(PauseTest&)> open, close;
  } ways[] = {
      {"escape", [](PauseTest& t) { t.Key(Input::kEscape); }, [](PauseTest& t) { t.Key(Input::kEscape); }},
      {"buttons", [](PauseTest& t) { t.Tap(*t.pause->PauseButton); },
       [](PauseTest& t) { t.Tap(*t.pause->ResumeButton); }},
      {"focus lost",
       [](PauseTest& t) {
         // Losing the focus has no counterpart that closes the panel, so this way is closed with
         // Escape.
         t.world().input.Queue({InputEventKind::FocusLost, {0, 0}, 0});
         t.tw.Step();
       },
       [](PauseTest& t) { t.Key(Input::kEscape); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    tw.Step(10);
    way.open(*this);
    ASSERT_TRUE(pause->isOpen());
    EXPECT_TRUE(panel->activeSelf());
    // Taken after the panel has opened, so the frame that opened it is not counted. The ways share
    // one world whose clock runs on, hence comparisons with these values rather than with fixed
    // numbers.
    const auto time = world().time.time;
    const int ticks = ticker->ticks;
    const Vec3 at = ball->position();
    tw.StepSeconds(3);
    // Compared exactly, as a frozen value may not drift at all; three running seconds would have
    // ended about six waits.
    EXPECT_EQ(world().time.time, time);
    EXPECT_EQ(ticker->ticks, ticks);
    EXPECT_EQ(ball->position(), at);
    EXPECT_GT(world().time.unscaledTime, 0);

    way.close(*this);
    EXPECT_FALSE(pause->isOpen());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(world().time.timeScale, 1);
    // Long enough for two ticks wherever the wait stood: with 0.3 seconds left, they come at 0.3
    // and 0.8. A wait that was nearly over can fit in a third, so the check below is for at least
    // two.
    tw.StepSeconds(1.1f);
    EXPECT_GT(world().time.time, time + 1);
    EXPECT_GE(ticker->ticks, ticks + 2);
    EXPECT_LT(ball->position().y, at.y);
  }
}

TEST_F(PauseTest, TheSoundSwitchWritesItsOwnKey) {
  EXPECT_TRUE(GameSettings::SoundOn()) << "on until switched off";
  Key(Input::kEscape);
  tw.Step();
  EXPECT_EQ(pause->SoundLabel->text, "Sound: on");
  Tap(*pause->SoundButton);
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(Prefs::GetInt("SettingSound", -1), 0);
  EXPECT_EQ(pause->SoundLabel->text, "Sound: off");
  EXPECT_TRUE(pause->isOpen()) << "switching leaves the panel open";
  Tap(*pause->SoundButton);
  EXPECT_EQ(Prefs::GetInt("SettingSound", -1), 1);
  EXPECT_EQ(store->KeyCount(), 1u) << "no other key is touched";
}

TEST_F(PauseTest, TheStatisticsSwitchForgetsWhatWasNotSent) {
  // Puts an event in the queue while statistics are on, so that switching them off has something
  // to clear.
  Analytics::GameStarted("0");
  Key(Input::kEscape);
  tw.Step();
  EXPECT_EQ(pause->AnalyticsLabel->text, "Statistics: on") << "on until switched off";
  Tap(*pause->AnalyticsButton);
  EXPECT_EQ(Prefs::GetInt("SettingAnalytics", -1), 0);
  EXPECT_EQ(pause->AnalyticsLabel->text, "Statistics: off");
  EXPECT_TRUE(store->events().empty()) << "the undelivered queue is cleared";
  Analytics::GameStarted("0");
  EXPECT_TRUE(store->events().empty()) << "nothing is queued while off";
  Tap(*pause->AnalyticsButton);
  EXPECT_EQ(pause->AnalyticsLabel->text, "Statistics: on");
  Analytics::GameStarted("0");
  // Exactly one event shows that neither of the two earlier ones was held back and queued again.
  EXPECT_EQ(store->events().size(), 1u);
}

TEST(GameSettings, SurviveARestart) {
  // Declared outside the blocks so that all three stores open the same folder.
  TempFolder folder;
  {
    auto store = PrefStore::Open(folder.path);
    PrefsInstallScope scope(*store);
    EXPECT_TRUE(GameSettings::SoundOn());
    EXPECT_TRUE(GameSettings::VibrationOn());
    GameSettings::SetSoundOn(false);
    GameSettings::SetVibrationOn(false);
    // No world is stepped here, so the test ends the frame itself before the store goes out of
    // scope.
    store->EndFrame();
  }
  {
    auto store = PrefStore::Open(folder.path);
    PrefsInstallScope scope(*store);
    EXPECT_FALSE(GameSettings::SoundOn());
    EXPECT_FALSE(GameSettings::VibrationOn());
    EXPECT_EQ(Prefs::GetInt("SettingVibration", -1), 0);
    // Only vibration changes this time; the third store must show that and still have the sound
    // off from the first.
    GameSettings::SetVibrationOn(true);
    store->EndFrame();
  }
  auto store = PrefStore::Open(folder.path);
  PrefsInstallScope scope(*store);
  EXPECT_FALSE(GameSettings::SoundOn());
  EXPECT_TRUE(GameSettings::VibrationOn());
}

}  // namespace
}  // namespace game::test
