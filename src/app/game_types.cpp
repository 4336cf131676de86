// Registers every game type with the content loader, so that scenes and templates can name them.
// Each game module adds a line here as its types land.

namespace game {
void RegisterGameTypes() {}
}  // namespace game
