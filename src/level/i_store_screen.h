#pragma once
// IStoreScreen: the store screen as the main UI holds it. The level's screens only name it; the
// store module, above the level, is the one that opens it and knows its type (StoreLogic::Of).

namespace game {

class IStoreScreen {
 public:
  virtual ~IStoreScreen() = default;

 protected:
  IStoreScreen() = default;
  IStoreScreen(const IStoreScreen&) = default;
  IStoreScreen& operator=(const IStoreScreen&) = default;
};

}  // namespace game
