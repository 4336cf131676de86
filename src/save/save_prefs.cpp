#include "save/save_prefs.h"

#include <string>

#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"

namespace game {

int SavePrefs::Money() { return Prefs::GetInt(kMoneyKey, 100); }

void SavePrefs::SetMoney(int value) {
  Prefs::SetInt(kMoneyKey, value);
  // The value is stored first; a scene without a coin label only misses the display.
  if (Instance && Instance->MoneyText) Instance->MoneyText->text = std::to_string(value);
}

int SavePrefs::LevelsProgress() { return Prefs::GetInt(kLevelsProgressKey, 0); }
void SavePrefs::SetLevelsProgress(int value) { Prefs::SetInt(kLevelsProgressKey, value); }
int SavePrefs::LevelsText() { return Prefs::GetInt(kLevelsTextKey, 0); }
void SavePrefs::SetLevelsText(int value) { Prefs::SetInt(kLevelsTextKey, value); }
int SavePrefs::TutorPassed() { return Prefs::GetInt(kTutorPassedKey, 0); }
void SavePrefs::SetTutorPassed(int value) { Prefs::SetInt(kTutorPassedKey, value); }

void SavePrefs::Awake() {
  if (Instance && Instance.get() != this) {
    world()->Destroy(gameObject());
    return;
  }
  world()->DontDestroyOnLoad(gameObject());
  Instance = this;
}

void SavePrefs::Start() {
  if (Instance.get() == this && MoneyText) MoneyText->text = std::to_string(Money());
}

}  // namespace game
