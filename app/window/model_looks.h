#pragma once
// Visuals that name a model: the model from the engine's library turned into the renderer's
// mesh once, placed by the visual's scale, turn and offset, and posed by the clip its
// animator's parameters pick ("Run" walks, "Carry" holds the arms out; "Play" plays a clip of
// that name once), the change from one clip to the next blended over kBlendSeconds. A visual
// with `poseFrom` wears that model's pose instead: skinned to the same skeleton, or riding one
// of its joints with its own origin pinned to that joint's rest point.
#include <engine/engine.h>
#include <engine/model.h>
#include <engine/visual.h>

#include "render/render_list.h"

namespace app {

inline constexpr float kBlendSeconds = 0.15f;

/// Draws `visual`'s model into `list` when it loaded and returns true; false leaves the visual
/// to its primitive look. `around` moves the whole model in world space (a pulse), `rim` its
/// light edge.
bool EmitModelLook(eng::Engine& engine, const eng::GameObject& go, const eng::Visual& visual, const glm::mat4& around,
                   float rim, fe::RenderList& list);

/// True when a visual beside `go` (a sibling object's) shows its model: a fallback look that
/// the model already draws (the head of a whole-figure model) then stays hidden.
bool SiblingShowsModel(eng::Engine& engine, const eng::GameObject& go);

/// The clip a character model plays for its animator's parameters: the carrying ones while
/// something is held, walking ones while "Run" is on; -1 for none of them in the model.
int ChooseClip(const eng::Model& model, bool run, bool carry);

}  // namespace app
