#pragma once
// DriverAllocations: while one exists, the leak checker ignores new allocations. SDL's EGL set-up
// and the GL driver keep one-off allocations until the process ends (some in a driver unloaded
// before the checker runs); they are not ours to free. Wrap only calls into that code.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace game::gl {

struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
#else
  // Nothing to do without the leak checker; user-provided so that a scope guard is not "unused".
  DriverAllocations() {}
  ~DriverAllocations() {}
#endif
};

}  // namespace game::gl
