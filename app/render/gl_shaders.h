#pragma once
// The renderer's GLSL programs. Their vertex inputs keep the attribute locations GlRenderer
// binds its mesh and instance buffers to (0-1 the mesh, 2-10 the instance; 0 the HUD's quad);
// the models' add 11-14 to the mesh and 15 to the instance.

#include <string>

namespace fe {

enum class ShaderProgram {
  Scene,    ///< the eye's pass: lit, shadowed, instanced primitives
  Shadow,   ///< the sun's depth of the same instances
  Panel,    ///< a HUD rectangle with rounded corners
  Text,     ///< a label's texture
  Upscale,  ///< the scene target stretched over the window, in boxes given in pixels
  UpscaleWithHud,  ///< the same with the kept HUD picture laid over it
  HudLayer, ///< the kept HUD picture laid over the window, pixel for pixel
  Model,    ///< the eye's pass of skinned, instanced models, lit like the primitives
  ModelShadow,  ///< the sun's depth of the models
};

/// Compiles and links one program with its GL context current; 0, and `error` set, if it fails.
unsigned LinkProgram(ShaderProgram program, std::string* error);

}  // namespace fe
