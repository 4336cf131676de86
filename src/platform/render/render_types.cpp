/*
 * Registers the rendering components under their content names; the static's initialiser runs a
 * single time, even when several threads make the first call together.
 */
#include "platform/render/render_types.h"

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component_type_impl.h"

namespace game {

void RegisterRenderTypes() {
  static const bool once = [] {
    ComponentTypes::Register<Camera>("Camera");
    ComponentTypes::Register<MeshFilter>("MeshFilter");
    ComponentTypes::Register<MeshRenderer>("MeshRenderer");
    ComponentTypes::Register<Light>("Light");
    ComponentTypes::Register<LineRenderer>("LineRenderer");
    return true;
  }();
  (void)once;
}

}  // namespace game
