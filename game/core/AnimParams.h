#pragma once
// The animator parameters the game's characters and machines drive, made once so the per-frame
// calls hash nothing.
#include <engine/animator.h>

namespace game::anim_params {

inline constexpr eng::AnimParam Run{"Run"};    ///< bool: walking
inline constexpr eng::AnimParam Open{"Open"};  ///< bool: a door or lid open
inline constexpr eng::AnimParam Carry{"Carry"};  ///< bool: holding goods or pushing a trolley
inline constexpr eng::AnimParam Play{"Play"};  ///< trigger: a machine works once
inline constexpr eng::AnimParam StartProduction{"StartProduction"};  ///< trigger: a box closes

}  // namespace game::anim_params
