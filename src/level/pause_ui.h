#pragma once
// PauseUi: the pause panel. The HUD's pause button, the Escape key (the phone's back button) and
// the app losing the focus or going to the background open it; while it is open nothing of the
// game advances: game time stands still (so physics, timed waits, flights, animations and
// particles stop) and the player's teleport ignores the pointer. Its buttons resume, restart the
// level, and switch sound, vibration and the aim above the finger, which stay switched across
// restarts (GameSettings), and the sending of anonymous play statistics (Analytics::SetConsent:
// off also forgets what was not yet sent).
//
// A press that starts on the pause button never aims a teleport: the UI owns it (UiSystem). Put it
// on an object that stays active (the canvas); `Panel` is shown and hidden below it.

#include "platform/ui/ui_widgets.h"

namespace game {

class TeleportAbility;

class PauseUi : public Behaviour {
 public:
  // Hooks the buttons and hides the panel.
  void Start() override;
  void Update() override;
  void Fields(FieldVisitor& v) override;

  // Opens the panel and stops the game; nothing when it is open already.
  void Open();
  // Closes the panel; the game goes on where it stood (an aim in progress is dropped).
  void Resume();
  // Closes the panel and loads the stored level again.
  void Restart();
  void ToggleSound();
  void ToggleVibration();
  void ToggleAnalytics();
  void ToggleAimAboveFinger();
  bool isOpen() const { return _open; }

  Ref<GameObject> Panel;    // the panel: shown while paused
  Ref<Button> PauseButton;  // on the HUD
  Ref<Button> ResumeButton;
  Ref<Button> RestartButton;
  Ref<Button> SoundButton;
  Ref<Text> SoundLabel;  // "Sound: on" / "Sound: off"
  Ref<Button> VibrationButton;
  Ref<Text> VibrationLabel;  // "Vibration: on" / "Vibration: off"
  Ref<Button> AnalyticsButton;
  Ref<Text> AnalyticsLabel;  // "Statistics: on" / "Statistics: off"
  Ref<Button> AimButton;
  Ref<Text> AimLabel;              // "Aim above finger: on" / "Aim above finger: off"
  Ref<GameObject> VibrationRow;    // hidden on devices that cannot vibrate
  Ref<UiRect> Box;                 // the panel's frame: loses VibrationRowHeight with the row
  float VibrationRowHeight = 180;  // reference pixels

 private:
  TeleportAbility* PlayerTeleport() const;
  void ShowSettings();

  float _boxHeight = -1;  // the frame's authored height, read when it starts
  bool _open = false;
  bool _teleportWasPaused = false;  // the teleport's pause before the panel opened
};

}  // namespace game
