#pragma once
// IHurtFlash: what a hit sets off on the character it lands on (the hurt flash implements it).

namespace game {

class IHurtFlash {
 public:
  virtual ~IHurtFlash() = default;
  // Starts a flash; the health ability calls it on every hit.
  virtual void colorChange() = 0;

 protected:
  IHurtFlash() = default;
  IHurtFlash(const IHurtFlash&) = default;
  IHurtFlash& operator=(const IHurtFlash&) = default;
};

}  // namespace game
