#pragma once
// The web build keeps the preference store's folder in the browser's IndexedDB: the page loads it
// before the game starts (web/pre.js) and SaveBrowserStorage() writes it back after each commit.
// Elsewhere these do nothing.

namespace game {

class PrefStore;

// Saves the folder after each of `store`'s commits.
void SaveBrowserStorageOnCommit(PrefStore& store);

}  // namespace game
