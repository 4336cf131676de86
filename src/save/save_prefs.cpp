#include "save/save_prefs.h"

#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/world.h"

namespace game {

int SavePrefs::Money() {
  const int stored = Prefs::GetInt(kMoneyKey, 100);
  if (stored >= 0) return stored;
  // No coin is owed: a negative balance (an edited or damaged store) reads as none. The store keeps
  // the value until the balance is next set.
  Log::ErrorF("SavePrefs: the stored Money {} is negative; reading it as 0", stored);
  return 0;
}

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
