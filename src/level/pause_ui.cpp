/*
 * Runs the pause panel: Open stops time and the teleport, Resume brings them back, and the buttons
 * hooked up in Start lead to these two, to a restart or to a settings switch. `_open` guards both
 * ends, so a repeated call changes nothing. The switches write straight to GameSettings or
 * Analytics, and ShowSettings then rewrites the labels from there.
 */
#include "level/pause_ui.h"

#include "combat/character.h"
#include "framework/game_settings.h"
#include "level/level_manager.h"
#include "platform/analytics/analytics.h"
#include "platform/scene/world.h"
#include "teleport/line_way.h"
#include "teleport/teleport_ability.h"
#include "teleport/teleport_check.h"

namespace game {

void PauseUi::Fields(FieldVisitor& v) {
  v("Panel", Panel);
  v("PauseButton", PauseButton);
  v("ResumeButton", ResumeButton);
  v("RestartButton", RestartButton);
  v("SoundButton", SoundButton);
  v("SoundLabel", SoundLabel);
  v("VibrationButton", VibrationButton);
  v("VibrationLabel", VibrationLabel);
  v("VibrationRow", VibrationRow);
  v("AnalyticsButton", AnalyticsButton);
  v("AnalyticsLabel", AnalyticsLabel);
  v("AimButton", AimButton);
  v("AimLabel", AimLabel);
  v("Box", Box);
  v("VibrationRowHeight", VibrationRowHeight);
}

void PauseUi::Start() {
  // Skipped when Open has already run before Start, so an early pause keeps its panel.
  if (Panel && !_open) Panel->SetActive(false);
  // Has to be read before ShowSettings resizes the box. Later calls work from this height, not the
  // current one, or the box would shrink at each call.
  if (Box) _boxHeight = Box->sizeDelta.y;
  // Through a handle: a panel destroyed before a click leaves its buttons doing nothing.
  const Ref<PauseUi> self(this);
  auto hook = [&](const Ref<Button>& button, void (PauseUi::*action)()) {
    if (button)
      button->onClick.AddListener([self, action] {
        if (self) (self.get()->*action)();
      });
  };
  hook(PauseButton, &PauseUi::Open);
  hook(ResumeButton, &PauseUi::Resume);
  hook(RestartButton, &PauseUi::Restart);
  hook(SoundButton, &PauseUi::ToggleSound);
  hook(VibrationButton, &PauseUi::ToggleVibration);
  hook(AnalyticsButton, &PauseUi::ToggleAnalytics);
  hook(AimButton, &PauseUi::ToggleAimAboveFinger);
  ShowSettings();
}

void PauseUi::Update() {
  if (input().GetKeyDown(Input::kEscape)) {
    if (_open)
      Resume();
    else
      Open();
  } else if (input().GetFocusLost()) {
    // Losing focus only ever pauses; Open returns at once when the panel is already up.
    Open();
  }
}

// Null when the manager, its player or the ability is absent, so callers must test the result.
TeleportAbility* PauseUi::PlayerTeleport() const {
  const LevelManager* manager = LevelManager::Instance.get();
  Character* player = manager ? manager->Player.get() : nullptr;
  return player ? player->GetAbility<TeleportAbility>() : nullptr;
}

void PauseUi::Open() {
  if (_open) return;
  _open = true;
  TeleportAbility* teleport = PlayerTeleport();
  // Remembered so that Resume does not switch on a teleport that something else had paused, such
  // as the lose screen. The guard above keeps a second Open from storing our own pause here.
  _teleportWasPaused = teleport && teleport->Pause;
  if (teleport) teleport->Pause = true;
  time().timeScale = 0;
  if (Panel) Panel->SetActive(true);
  ShowSettings();
}

void PauseUi::Resume() {
  if (!_open) return;
  _open = false;
  if (Panel) Panel->SetActive(false);
  // An aim that the pause cut short is dropped: full speed, no aim line, no marker shown.
  time().timeScale = 1;
  if (TeleportAbility* teleport = PlayerTeleport()) {
    teleport->Pause = _teleportWasPaused;
    if (teleport->lineWay) teleport->lineWay->gameObject().SetActive(false);
    if (TeleportCheck* marker = teleport->_tpHandler.get(); marker && marker->VisualGO)
      marker->VisualGO->SetActive(false);
  }
}

void PauseUi::Restart() {
  // Comes first to close the panel and set time running again. Its restored teleport pause does
  // not last, because the reload resumes the teleport.
  Resume();
  // As the result screens' buttons do: the stored level again, then the teleport back on. The
  // level left unfinished is reported lost before the new start.
  if (LevelManager* manager = LevelManager::Instance.get()) manager->ReloadStoredLevel();
}

void PauseUi::ToggleSound() {
  GameSettings::SetSoundOn(!GameSettings::SoundOn());
  ShowSettings();
}

void PauseUi::ToggleVibration() {
  GameSettings::SetVibrationOn(!GameSettings::VibrationOn());
  ShowSettings();
}

void PauseUi::ToggleAnalytics() {
  Analytics::SetConsent(!Analytics::Consent());
  ShowSettings();
}

void PauseUi::ToggleAimAboveFinger() {
  GameSettings::SetAimAboveFingerOn(!GameSettings::AimAboveFingerOn());
  ShowSettings();
}

void PauseUi::ShowSettings() {
  if (SoundLabel) SoundLabel->text = GameSettings::SoundOn() ? "Sound: on" : "Sound: off";
  if (VibrationLabel) VibrationLabel->text = GameSettings::VibrationOn() ? "Vibration: on" : "Vibration: off";
  if (AnalyticsLabel) AnalyticsLabel->text = Analytics::Consent() ? "Statistics: on" : "Statistics: off";
  if (AimLabel) AimLabel->text = GameSettings::AimAboveFingerOn() ? "Aim above finger: on" : "Aim above finger: off";
  // On a device that cannot vibrate, a box of 600 with a row of 80 becomes 520 high. A negative
  // `_boxHeight` leaves the box as it is.
  const bool vibrates = GameSettings::DeviceVibrates();
  if (VibrationRow) VibrationRow->SetActive(vibrates);
  // Without the row the frame ends below the sound switch (the rows hang from its top).
  if (Box && _boxHeight >= 0) Box->sizeDelta.y = vibrates ? _boxHeight : _boxHeight - VibrationRowHeight;
}

}  // namespace game
