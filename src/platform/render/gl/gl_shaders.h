#pragma once
// GLSL ES 3.00 sources of the renderer. Each program is built from a common header, optional
// defines and one of these bodies. The mesh programs' defines: SKINNED (bones from the instance
// data), LIT (the sun and the ambient light), VERTEX_LIGHT (lighting once a vertex instead of
// once a pixel, the rim light included), SHADOWS (the shadow map), RIM (the rim light once a
// pixel, only for materials that have one),
// TEXTURED (the material's texture; without it no sample is taken), DEPTH_ONLY (the shadow pass).

namespace game::gl {

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in uvec4 aBones;
layout(location = 5) in vec4 aWeights;
uniform mat4 uViewProjection;
// Per instance, eight texels of uInstances from (uInstanceBase + gl_InstanceID) * 8: the model
// matrix's columns, the normal matrix's columns (the first one's w: the texel of the instance's
// first bone matrix), the colour. Bone matrices are four texels each.
uniform highp sampler2D uInstances;
uniform int uInstanceBase;
vec4 Texel(int k) { return texelFetch(uInstances, ivec2(k & 1023, k >> 10), 0); }
mat4 Matrix(int k) { return mat4(Texel(k), Texel(k + 1), Texel(k + 2), Texel(k + 3)); }
#ifndef DEPTH_ONLY
uniform mat4 uShadowMatrix;
out vec4 vColor;
out vec2 vUv;
#ifdef SHADOWS
out vec4 vShadowPosition;
#endif
#ifdef LIT
#ifdef VERTEX_LIGHT
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uCameraPosition;
uniform vec4 uRim;
uniform float uRimPower;
out vec3 vDirect;
out vec3 vRim;
#else
out vec3 vWorldPosition;
out vec3 vNormal;
#endif
#endif
#endif
void main() {
  int base = (uInstanceBase + gl_InstanceID) * 8;
  vec4 normal0 = Texel(base + 4);
  vec4 position = vec4(aPosition, 1.0);
  vec3 normal = aNormal;
#ifdef SKINNED
  int bones = int(normal0.w);
  mat4 skin = aWeights.x * Matrix(bones + 4 * int(aBones.x)) + aWeights.y * Matrix(bones + 4 * int(aBones.y)) +
              aWeights.z * Matrix(bones + 4 * int(aBones.z)) + aWeights.w * Matrix(bones + 4 * int(aBones.w));
  position = skin * position;
  normal = mat3(skin) * normal;
#endif
  vec4 world = Matrix(base) * position;
  gl_Position = uViewProjection * world;
#ifndef DEPTH_ONLY
  vColor = Texel(base + 7) * aColor;
  vUv = aUv;
#ifdef SHADOWS
  vShadowPosition = uShadowMatrix * world;
#endif
#ifdef LIT
  vec3 n = mat3(normal0.xyz, Texel(base + 5).xyz, Texel(base + 6).xyz) * normal;
#ifdef VERTEX_LIGHT
  // The same terms as the fragment shader's, once a vertex: on faceted meshes the result is the
  // same, and on the smooth ones it differs by a few levels at phone size.
  n = normalize(n);
  float facing = dot(n, -uLightDirection);
  vDirect = uLightColor * (smoothstep(-0.05, 0.35, facing) * 0.8 + 0.2 * max(facing, 0.0));
  vec3 v = normalize(uCameraPosition - world.xyz);
  vRim = uRim.rgb * (pow(1.0 - clamp(dot(n, v), 0.0, 1.0), uRimPower) * uRim.a);
#else
  vWorldPosition = world.xyz;
  vNormal = n;
#endif
#endif
#endif
}
)";

inline constexpr const char* kMeshFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec4 vColor;
in vec2 vUv;
#ifdef TEXTURED
uniform sampler2D uTexture;
#endif
#ifdef LIT
uniform vec3 uAmbient;
#ifdef VERTEX_LIGHT
in vec3 vDirect;
in vec3 vRim;
#else
in vec3 vWorldPosition;
in vec3 vNormal;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uCameraPosition;
uniform vec4 uRim;
uniform float uRimPower;
#endif
#ifdef SHADOWS
in vec4 vShadowPosition;
uniform float uShadowStrength;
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
  vec4 albedo = vColor;
#ifdef TEXTURED
  albedo *= texture(uTexture, vUv);
#endif
#ifdef LIT
  float shadow = 1.0;
#ifdef SHADOWS
  shadow = mix(1.0, Shadow(), uShadowStrength);
#endif
#ifdef VERTEX_LIGHT
  vec3 color = albedo.rgb * (uAmbient + vDirect * shadow) + vRim;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float facing = dot(n, -uLightDirection);
  // The stylised look: a soft but narrow terminator instead of a smooth Lambert falloff.
  float band = smoothstep(-0.05, 0.35, facing) * 0.8 + 0.2 * max(facing, 0.0);
  vec3 color = albedo.rgb * (uAmbient + uLightColor * band * shadow);
#ifdef RIM
  vec3 v = normalize(uCameraPosition - vWorldPosition);
  color += uRim.rgb * (pow(1.0 - clamp(dot(n, v), 0.0, 1.0), uRimPower) * uRim.a);
#endif
#endif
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

// The stretch of a scene drawn below the screen's resolution: one triangle that covers the whole
// screen (its corners from the vertex number, no buffer), sampling the scene's colour with the
// texture's linear filter.
inline constexpr const char* kStretchVertex = R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
  vUv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
}
)";

inline constexpr const char* kStretchFragment = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); }
)";

}  // namespace game::gl
