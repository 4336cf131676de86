// A real press of a button clicks audibly: the UiClick cue of the button or a parent, else the
// sound named UiClick; a click made by code (Button::Click) is silent.

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/audio/audio_test_support.h"
#include "platform/audio/sound_cues.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_widgets.h"
#include "support/test_world.h"

namespace game {
namespace {

class UiClickSoundTest : public ::testing::Test {
 public:
  UiClickSoundTest() : audio(t.world.GetService<Audio>()) {
    audio.StartRecording();
    audio.Add(test::Tone("UiClick", 1800, 0.03f, SoundBus::Ui));
    t.world.GetService<Renderer>().SetScreenSize(1080, 1920);
    canvas = &t.world.CreateGameObject("Canvas").AddComponent<Canvas>();
    GameObject& o = t.world.CreateGameObject("Button", &canvas->transform());
    UiRect& r = o.AddComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.sizeDelta = {200, 100};
    button = &o.AddComponent<Button>();
  }
  void Tap() {
    t.world.input.Queue({InputEventKind::PointerDown, {540, 960}, 0});
    t.world.input.Queue({InputEventKind::PointerUp, {540, 960}, 0});
    t.Step();
  }

  test::TestWorld t;
  Audio& audio;
  Canvas* canvas = nullptr;
  Button* button = nullptr;
};

TEST_F(UiClickSoundTest, ATapClicksWithTheNearestCueOrTheSoundOfThatName) {
  button->Click();
  t.Step();
  EXPECT_TRUE(audio.plays().empty()) << "a click by code is silent";
  Tap();
  ASSERT_EQ(audio.plays().size(), 1u);
  EXPECT_EQ(audio.plays()[0].sound, "UiClick");
  EXPECT_EQ(audio.plays()[0].frame, 2);

  // A canvas that names its own click sound gives it to every button under it.
  const Sound tick = test::Tone("Tick", 900, 0.03f, SoundBus::Ui);
  audio.Add(tick);
  auto& cues = canvas->gameObject().AddComponent<SoundCues>();
  cues.cues.push_back({"UiClick", AssetRef<Sound>(const_cast<Sound*>(&tick), "Tick"), 1, 1});
  Tap();
  ASSERT_EQ(audio.plays().size(), 2u);
  EXPECT_EQ(audio.plays()[1].sound, "Tick");
}

}  // namespace
}  // namespace game
