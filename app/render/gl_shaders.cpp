#include "render/gl_shaders.h"

#include <epoxy/gl.h>

#include <string>

namespace fe {
namespace {

// Lit per vertex: a hemisphere ambient so faces turned away from the sun keep their colour, the
// sun's share (the fragment shader scales it by the shadow), and a light edge on characters.
// Faces of boxes are flat and round shapes have no highlight, so per-vertex light looks the same
// as per-pixel and spares the software rasteriser most of its shading work. Shared by the
// primitives' and the models' vertex shaders.
constexpr const char* kLighting = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec3 uToLight;
uniform vec3 uEye;
out vec4 vBase;
out vec3 vSun;
out vec3 vLight;
void Light(vec4 world, vec3 normal, vec4 color, float rim) {
  gl_Position = uViewProjection * world;
  vec3 n = normalize(normal + vec3(0.0, 1e-6, 0.0));
  float sun = max(dot(n, uToLight), 0.0);
  vec3 ambient = mix(vec3(0.36, 0.34, 0.36), vec3(0.56, 0.60, 0.68), 0.5 + 0.5 * n.y);
  float edge = 1.0 - max(dot(n, normalize(uEye - world.xyz)), 0.0);
  vBase = vec4(color.rgb * ambient + vec3(0.55, 0.53, 0.5) * (edge * edge * rim), color.a);
  vSun = color.rgb * vec3(0.50, 0.47, 0.41) * sun;
  vLight = (uLightViewProjection * world).xyz * 0.5 + 0.5;  // orthographic: w is 1
}
)";

// The per-vertex and per-instance inputs that primitives and models share.
constexpr const char* kInstanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iRim;
)";

constexpr const char* kSceneVs = R"(
void Light(vec4 world, vec3 normal, vec4 color, float rim);
void main() {
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
  Light(world, mat3(iNormal0, iNormal1, iNormal2) * aNormal, iColor, iRim);
}
)";

// A model vertex moved by up to four joints, whose matrices the joint texture holds four
// texels a row from the instance's first joint; an instance at rest (-1) is not skinned.
constexpr const char* kSkinning = R"(
layout(location = 11) in vec4 aColor;
layout(location = 12) in vec4 aJoints;
layout(location = 13) in vec4 aWeights;
layout(location = 14) in vec4 aSurface;  // tint, picture place (u, v), picture read (0 or 1)
layout(location = 15) in float iFirstJoint;
uniform sampler2D uJoints;
mat4 Joint(float j) {
  int row = int(iFirstJoint + j + 0.5);
  return mat4(texelFetch(uJoints, ivec2(0, row), 0), texelFetch(uJoints, ivec2(1, row), 0),
              texelFetch(uJoints, ivec2(2, row), 0), texelFetch(uJoints, ivec2(3, row), 0));
}
// Most vertices hang from one joint alone: the other three are read only when they weigh.
mat4 Skin() {
  if (iFirstJoint < 0.0) return mat4(1.0);
  mat4 skin = Joint(aJoints.x) * aWeights.x;
  if (aWeights.y > 0.0)
    skin += Joint(aJoints.y) * aWeights.y + Joint(aJoints.z) * aWeights.z + Joint(aJoints.w) * aWeights.w;
  return skin;
}
)";

constexpr const char* kModelVs = R"(
out vec3 vPicture;
void Light(vec4 world, vec3 normal, vec4 color, float rim);
void main() {
  mat4 skin = Skin();
  vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * (skin * vec4(aPosition, 1.0));
  vec3 normal = mat3(iNormal0, iNormal1, iNormal2) * (mat3(skin) * aNormal);
  vec4 color = vec4(mix(aColor.rgb, aColor.rgb * iColor.rgb, aSurface.x), aColor.a * iColor.a);
  Light(world, normal, color, iRim);
  vPicture = aSurface.yzw;
}
)";

constexpr const char* kModelShadowVs = R"(
uniform mat4 uViewProjection;
void main() {
  gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * (Skin() * vec4(aPosition, 1.0)));
}
)";

// Depth from the sun, for the shadow map.
constexpr const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uViewProjection;
void main() {
  gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

constexpr const char* kShadowFs = R"(#version 330 core
void main() {}
)";

// The sun's share dimmed by soft shadows: one filtered tap of the shadow map (the sampler
// compares and blends 2×2 texels). No branches: the software rasteriser runs both sides.
constexpr const char* kSceneFs = R"(#version 330 core
in vec4 vBase;
in vec3 vSun;
in vec3 vLight;
uniform float uShadows;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;
void main() {
  float lit = mix(1.0, texture(uShadowMap, vLight), uShadows);
  fragColor = vec4(min(vBase.rgb + vSun * lit, vec3(1.0)), vBase.a);
}
)";

// The scene's shading times the mesh's picture where the vertex reads it (white elsewhere and on
// meshes without one), so textured and plain models share the program.
constexpr const char* kModelFs = R"(#version 330 core
in vec4 vBase;
in vec3 vSun;
in vec3 vLight;
in vec3 vPicture;
uniform float uShadows;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() {
  float lit = mix(1.0, texture(uShadowMap, vLight), uShadows);
  vec4 picture = mix(vec4(1.0), texture(uPicture, vPicture.xy), vPicture.z);
  fragColor = vec4(min((vBase.rgb + vSun * lit) * picture.rgb, vec3(1.0)), vBase.a * picture.a);
}
)";

// The scene drawn at a reduced size, stretched over the drawable in boxes given in pixels.
constexpr const char* kUpscaleVs = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
uniform vec2 uScreen;
void main() {
  gl_Position = vec4(aPixel / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kUpscaleFs = R"(#version 330 core
uniform sampler2D uScene;
uniform vec2 uScreen;
out vec4 fragColor;
void main() {
  fragColor = texture(uScene, gl_FragCoord.xy / uScreen);
}
)";

// The same with the kept HUD picture over it, pixel for pixel: its colours are already times
// their cover, so this is the HUD blended over the scene, without a second pass that blends.
constexpr const char* kUpscaleWithHudFs = R"(#version 330 core
uniform sampler2D uScene;
uniform sampler2D uHud;
uniform vec2 uScreen;
out vec4 fragColor;
void main() {
  vec4 hud = texelFetch(uHud, ivec2(gl_FragCoord.xy), 0);
  fragColor = texture(uScene, gl_FragCoord.xy / uScreen) * (1.0 - hud.a) + hud;
}
)";

constexpr const char* kHudVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform vec4 uRect;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUv;
void main() {
  vec2 p = uRect.xy + aCorner * uRect.zw;
  gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vLocal = aCorner * uRect.zw;
  vUv = vec2(aCorner.x, 1.0 - aCorner.y);
}
)";

// Rounded box by signed distance, anti-aliased over one pixel, cut at the fill width.
constexpr const char* kPanelFs = R"(#version 330 core
in vec2 vLocal;
uniform vec2 uSize;
uniform float uRadius;
uniform float uFillWidth;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  vec2 halfSize = uSize * 0.5;
  vec2 q = abs(vLocal - halfSize) - (halfSize - vec2(uRadius));
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
  float a = clamp(0.5 - d, 0.0, 1.0) * clamp(uFillWidth - vLocal.x + 0.5, 0.0, 1.0);
  fragColor = vec4(uColor.rgb, uColor.a * a);
}
)";

// The kept HUD picture (colours already times their cover), pixel for pixel.
constexpr const char* kHudLayerFs = R"(#version 330 core
uniform sampler2D uLayer;
out vec4 fragColor;
void main() {
  fragColor = texelFetch(uLayer, ivec2(gl_FragCoord.xy), 0);
}
)";

constexpr const char* kTextFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  fragColor = vec4(uColor.rgb, uColor.a * texture(uTexture, vUv).a);
}
)";

unsigned Compile(GLenum type, std::string text, std::string* error) {
  const GLuint shader = glCreateShader(type);
  const char* source = text.c_str();
#if defined(__EMSCRIPTEN__)
  // WebGL 2 speaks GLSL ES 3.00: the same shaders under its version line, with precisions.
  std::string es = source;
  const std::string desktop = "#version 330 core";
  if (es.compare(0, desktop.size(), desktop) == 0)
    es.replace(0, desktop.size(),
               "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
               "sampler2DShadow;\nprecision highp sampler2D;");
  source = es.c_str();
#endif
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (error) *error = std::string("shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

unsigned Link(const std::string& vs, const std::string& fs, std::string* error) {
  const GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  const GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (error) *error = std::string("shader program does not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

unsigned LinkProgram(ShaderProgram program, std::string* error) {
  switch (program) {
    case ShaderProgram::Scene:
      return Link(std::string("#version 330 core\n") + kInstanceInputs + kSceneVs + kLighting, kSceneFs, error);
    case ShaderProgram::Model:
      return Link(std::string("#version 330 core\n") + kInstanceInputs + kSkinning + kLighting + kModelVs, kModelFs,
                  error);
    case ShaderProgram::ModelShadow:
      return Link(std::string("#version 330 core\n") + kInstanceInputs + kSkinning + kModelShadowVs, kShadowFs, error);
    case ShaderProgram::Shadow:
      return Link(kShadowVs, kShadowFs, error);
    case ShaderProgram::Panel:
      return Link(kHudVs, kPanelFs, error);
    case ShaderProgram::Text:
      return Link(kHudVs, kTextFs, error);
    case ShaderProgram::Upscale:
      return Link(kUpscaleVs, kUpscaleFs, error);
    case ShaderProgram::UpscaleWithHud:
      return Link(kUpscaleVs, kUpscaleWithHudFs, error);
    case ShaderProgram::HudLayer:
      return Link(kHudVs, kHudLayerFs, error);
  }
  if (error) *error = "unknown shader program";
  return 0;
}

}  // namespace fe
