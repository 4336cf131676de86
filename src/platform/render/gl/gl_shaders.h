#pragma once
// GLSL ES 3.00 sources of the renderer. Each program is built from a common header, optional
// defines (SKINNED, LIT, SHADOWS) and one of these bodies.

namespace game::gl {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in uvec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
#ifdef SKINNED
layout(std140) uniform Bones { mat4 uBones[64]; };
#endif
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPosition;
void main() {
  vec4 position = vec4(aPosition, 1.0);
  vec3 normal = aNormal;
#ifdef SKINNED
  mat4 skin = aWeights.x * uBones[aBones.x] + aWeights.y * uBones[aBones.y] +
              aWeights.z * uBones[aBones.z] + aWeights.w * uBones[aBones.w];
  position = skin * position;
  normal = mat3(skin) * normal;
#endif
  vec4 world = uModel * position;
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * normal;
  vUv = aUv;
  vColor = aColor;
  vShadowPosition = uShadowMatrix * world;
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPosition;
uniform vec4 uColor;
uniform sampler2D uTexture;
#ifdef LIT
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uRim;
uniform float uRimPower;
uniform vec3 uCameraPosition;
uniform float uShadowStrength;
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
float Shadow() {
  vec3 p = vShadowPosition.xyz / vShadowPosition.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // One tap: the comparison sampler's linear filter blends the four nearest texels' results.
  return texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
}
#endif
#endif
out vec4 fragColor;
void main() {
  vec4 albedo = uColor * vColor * texture(uTexture, vUv);
#ifdef LIT
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float facing = dot(n, -uLightDirection);
  // The stylised look: a soft but narrow terminator instead of a smooth Lambert falloff.
  float band = smoothstep(-0.05, 0.35, facing) * 0.8 + 0.2 * max(facing, 0.0);
  float shadow = 1.0;
#ifdef SHADOWS
  shadow = mix(1.0, Shadow(), uShadowStrength);
#endif
  vec3 v = normalize(uCameraPosition - vWorldPosition);
  float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), uRimPower) * uRim.a;
  vec3 color = albedo.rgb * (uAmbient + uLightColor * band * shadow) + uRim.rgb * rim;
  fragColor = vec4(color, albedo.a);
#else
  fragColor = albedo;
#endif
}
)";

// The shadow map has no colour buffer: the pass writes depth only, so the body is empty.
inline constexpr const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

inline constexpr const char* kDynamicVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kDynamicFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = uColor * vColor * texture(uTexture, vUv); }
)";

inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

}  // namespace game::gl
