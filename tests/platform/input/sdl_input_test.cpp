// SDL events, built by hand without a window, turned into the world's input: the left mouse button
// or the first finger is the pointer, keys are lower-case characters, and losing the player's
// attention (focus, background) lets go of everything.

#include "platform/input/sdl_input.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace game {
namespace {

// The window is 100 x 50 units drawn at 200 x 100 pixels (high-DPI): mouse units scale by 2.
constexpr Vec2 kPixels{200, 100}, kWindow{100, 50};

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

SDL_Event Of(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  // Handles `events` in order and latches them as one frame; returns what the last one asked for.
  SdlInput::AppEvent Frame(std::initializer_list<SDL_Event> events) {
    SdlInput::AppEvent last = SdlInput::AppEvent::None;
    for (const SDL_Event& e : events) last = sdl.Handle(e, input, kPixels, kWindow);
    input.BeginFrame();
    return last;
  }
  void ExpectPointer(bool down, bool held, bool up, Vec2 at) {
    EXPECT_EQ(input.GetPointerDown(), down);
    EXPECT_EQ(input.GetPointerHeld(), held);
    EXPECT_EQ(input.GetPointerUp(), up);
    EXPECT_EQ(input.pointerPosition(), at);
  }

  SdlInput sdl;
  Input input;
};

TEST_F(SdlInputTest, TheLeftMouseButtonIsThePointerInDrawablePixels) {
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)});
  ExpectPointer(true, true, false, {20, 40});
  Frame({Mouse(SDL_MOUSEMOTION, 30, 5)});
  ExpectPointer(false, true, false, {60, 10});
  Frame({Mouse(SDL_MOUSEBUTTONUP, 31, 6)});
  ExpectPointer(false, false, true, {62, 12});
}

TEST_F(SdlInputTest, OtherButtonsAndTheMouseEventsATouchScreenMakesUpAreIgnored) {
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT), Mouse(SDL_MOUSEBUTTONUP, 10, 20, SDL_BUTTON_LEFT)});
  ExpectPointer(false, false, false, {0, 0});
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
         Mouse(SDL_MOUSEMOTION, 15, 25, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
  ExpectPointer(false, false, false, {0, 0});
}

TEST_F(SdlInputTest, TheFirstFingerIsThePointerAndOthersWaitUntilItLifts) {
  Frame({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)});
  ExpectPointer(true, true, false, {100, 25});
  // A second finger, and the mouse, are ignored while the first is down.
  Frame({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
         Finger(SDL_FINGERUP, 8, 0.8f, 0.8f), Mouse(SDL_MOUSEMOTION, 1, 1), Mouse(SDL_MOUSEBUTTONDOWN, 1, 1)});
  ExpectPointer(false, true, false, {100, 25});
  Frame({Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f)});
  ExpectPointer(false, true, false, {50, 50});
  Frame({Finger(SDL_FINGERUP, 7, 0.25f, 0.5f)});
  ExpectPointer(false, false, true, {50, 50});
  Frame({Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f)});
  ExpectPointer(true, true, false, {20, 10});
}

TEST_F(SdlInputTest, AFingerWaitsWhileTheMouseButtonIsHeld) {
  Frame(
      {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Finger(SDL_FINGERDOWN, 1, 0.9f, 0.9f), Finger(SDL_FINGERUP, 1, 0.9f, 0.9f)});
  ExpectPointer(true, true, false, {20, 20});
}

// Escape and the phone's back button reach the game as Escape (27): the game decides what they do.
TEST_F(SdlInputTest, KeysAreLowerCaseCharactersWithoutRepeatsAndTheBackButtonIsEscape) {
  EXPECT_EQ(Frame({Key(SDL_KEYDOWN, SDLK_k)}), SdlInput::AppEvent::None);
  EXPECT_TRUE(input.GetKeyDown('k'));
  EXPECT_TRUE(input.GetKey('k'));
  Frame({Key(SDL_KEYDOWN, SDLK_k, true)});  // the key repeating is no new press
  EXPECT_FALSE(input.GetKeyDown('k'));
  EXPECT_TRUE(input.GetKey('k'));
  Frame({Key(SDL_KEYUP, SDLK_k), Key(SDL_KEYDOWN, SDLK_LEFT)});  // beyond ASCII: dropped
  EXPECT_TRUE(input.GetKeyUp('k'));
  EXPECT_FALSE(input.GetKey('k'));
  EXPECT_EQ(Frame({Key(SDL_KEYDOWN, SDLK_ESCAPE)}), SdlInput::AppEvent::None);
  EXPECT_TRUE(input.GetKeyDown(27));
  Frame({Key(SDL_KEYUP, SDLK_ESCAPE)});
  EXPECT_EQ(Frame({Key(SDL_KEYDOWN, SDLK_AC_BACK)}), SdlInput::AppEvent::None);
  EXPECT_TRUE(input.GetKeyDown(27));
}

// Focus lost, minimised or sent to the background: everything held goes up in the next frame, and
// a finger or button that was down no longer counts when it lifts.
TEST_F(SdlInputTest, LosingAttentionLetsGoOfEverythingHeld) {
  struct Case {
    const char* name;
    SDL_Event event;
  };
  for (const Case& c :
       {Case{"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST)}, Case{"minimised", Window(SDL_WINDOWEVENT_MINIMIZED)},
        Case{"will enter background", Of(SDL_APP_WILLENTERBACKGROUND)},
        Case{"did enter background", Of(SDL_APP_DIDENTERBACKGROUND)}}) {
    SCOPED_TRACE(c.name);
    SdlInput fresh;
    sdl = fresh;
    input = Input();
    Frame({Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), Key(SDL_KEYDOWN, SDLK_v)});
    ASSERT_TRUE(input.GetPointerHeld());
    EXPECT_EQ(Frame({c.event}), SdlInput::AppEvent::Pause);
    EXPECT_TRUE(input.GetFocusLost()) << "the game hears of it as an input edge";
    ExpectPointer(false, false, true, {100, 50});
    EXPECT_TRUE(input.GetKeyUp('v'));
    Frame({Finger(SDL_FINGERUP, 3, 0.5f, 0.5f)});
    EXPECT_FALSE(input.GetPointerUp()) << "already let go";
    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 5, 5)});
    EXPECT_TRUE(input.GetPointerDown()) << "the mouse is free again";
  }
}

// A press handled in the same frame as the focus loss is let go too, not left held for good.
TEST_F(SdlInputTest, APressInTheFrameOfAFocusLossIsLetGoToo) {
  Frame({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), Key(SDL_KEYDOWN, SDLK_k), Window(SDL_WINDOWEVENT_FOCUS_LOST)});
  ExpectPointer(true, false, true, {20, 40});
  EXPECT_TRUE(input.GetKeyDown('k'));
  EXPECT_FALSE(input.GetKey('k'));
  Frame({Mouse(SDL_MOUSEBUTTONUP, 10, 20)});
  ExpectPointer(false, false, false, {20, 40});
}

TEST_F(SdlInputTest, TheAppLoopIsToldWhatToActOn) {
  struct Case {
    const char* name;
    SDL_Event event;
    SdlInput::AppEvent expected;
  };
  for (const Case& c : {Case{"quit", Of(SDL_QUIT), SdlInput::AppEvent::Quit},
                        Case{"foreground", Of(SDL_APP_DIDENTERFOREGROUND), SdlInput::AppEvent::Resume},
                        Case{"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), SdlInput::AppEvent::Resume},
                        Case{"restored", Window(SDL_WINDOWEVENT_RESTORED), SdlInput::AppEvent::Resume},
                        Case{"size changed", Window(SDL_WINDOWEVENT_SIZE_CHANGED), SdlInput::AppEvent::Resized},
                        Case{"window moved", Window(SDL_WINDOWEVENT_MOVED), SdlInput::AppEvent::None},
                        Case{"something else", Of(SDL_CLIPBOARDUPDATE), SdlInput::AppEvent::None}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sdl.Handle(c.event, input, kPixels, kWindow), c.expected);
  }
}

}  // namespace
}  // namespace game
