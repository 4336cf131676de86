#pragma once
// The OpenGL ES 3.0 back end of the renderer. Needs a current GLES 3.0 (or ES 3 compatible desktop)
// context on the calling thread, for its whole life.

#include <memory>
#include <string>

#include "platform/render/render_backend.h"

namespace game {

// Makes the back end for the current context; null (and `error` set) when shaders fail to build.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string& error);

}  // namespace game
