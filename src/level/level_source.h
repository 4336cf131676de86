#pragma once
// LevelSource: where the levels come from while they are not the main list (endless mode). While
// the level manager has one, a reload (the next and restart buttons, the pause panel's restart)
// asks it for the level to play, a win is its to count, and the title and the analytics reports
// name its levels; the stored progress of the main levels stays as it was.

#include <string>

namespace game {

class Level;

class LevelSource {
 public:
  virtual ~LevelSource() = default;
  // The level template to load now: after a win the next one, after a loss the same. Null when it
  // has none to give; it then clears the manager's Source first, and the main levels are played.
  virtual const Level* LevelToPlay() = 0;
  // The player reached the exit of the level loaded last.
  virtual void LevelWon() = 0;
  // The title over the level ("Endless 12") and the level as analytics names it ("endless-12").
  virtual std::string Title() const = 0;
  virtual std::string AnalyticsLevel() const = 0;
};

}  // namespace game
