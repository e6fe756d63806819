#include "window/model_looks.h"

#include <engine/animator.h>
#include <engine/model.h>
#include <engine/navigation.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "core/AnimParams.h"

namespace app {
namespace {

// How far a posed character may reach past its rest bounds, as a share of its height (arms
// held out, a leg forward), so culling keeps it.
constexpr float kPoseSpare = 0.25f;

std::shared_ptr<fe::ModelMesh> MeshOf(const eng::Model& model) {
  auto mesh = std::make_shared<fe::ModelMesh>();
  mesh->vertices.reserve(model.vertices.size());
  const auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  for (const eng::ModelVertex& v : model.vertices) {
    fe::ModelVertex& out = mesh->vertices.emplace_back();
    for (int k = 0; k < 3; ++k) {
      out.position[k] = v.position[k];
      out.normal[k] = v.normal[k];
    }
    int sum = 0, heaviest = 0;
    for (int k = 0; k < 4; ++k) {
      out.color[k] = byte(v.color[k]);
      out.joints[k] = v.joints[k];
      out.weights[k] = byte(v.weights[k]);
      sum += out.weights[k];
      if (v.weights[k] > v.weights[heaviest]) heaviest = k;
    }
    out.weights[heaviest] = std::uint8_t(std::clamp(out.weights[heaviest] + 255 - sum, 0, 255));  // sum to one
    out.tint = v.tint;
    out.uv[0] = v.uv.x;
    out.uv[1] = v.uv.y;
    out.textured = v.textured;
  }
  mesh->indices = model.indices;
  mesh->texture = {model.texture.width, model.texture.height, model.texture.rgba};
  mesh->boundsMin = model.boundsMin;
  mesh->boundsMax = model.boundsMax;
  if (!model.clips.empty()) mesh->boundsSpare = kPoseSpare * (model.boundsMax.y - model.boundsMin.y);
  return mesh;
}

// A character's clips: the one playing, the one it blends from, and "Play"'s last firing.
struct ClipState {
  int clip = -2;  // none chosen yet
  float start = 0;
  int from = -1;
  float fromStart = 0, blendStart = -100;
  int fired = 0;
  float playStart = -100;
  std::uint64_t frame = 0;
};

// Kept in the engine's services: meshes made from the engine's models, each character's clips.
struct ModelLookState {
  std::unordered_map<const eng::Model*, std::shared_ptr<fe::ModelMesh>> meshes;
  std::unordered_map<const eng::Animator*, ClipState> clips;
  std::uint64_t frame = 0;
  double frameTime = -1;
  eng::ModelPose pose, from, blended;
};

ModelLookState& StateOf(eng::Engine& engine) {
  ModelLookState& state = engine.services().Get<ModelLookState>();
  const double now = engine.time().time;
  if (now != state.frameTime) {
    // A new frame: forget the characters not drawn in the last one.
    state.frameTime = now;
    ++state.frame;
    std::erase_if(state.clips, [&](const auto& entry) { return entry.second.frame + 1 < state.frame; });
  }
  return state;
}

// The pose of a character model this frame, from its animator's parameters.
const eng::ModelPose& Pose(ModelLookState& state, const eng::Model& model, const eng::Animator* anim, float now) {
  ClipState& cs = state.clips[anim];
  cs.frame = state.frame;
  const bool run = anim && anim->GetBool(game::anim_params::Run);
  const bool carry = anim && anim->GetBool(game::anim_params::Carry);
  int clip = ChooseClip(model, run, carry);
  bool loop = true;
  if (const int play = model.FindClip("Play"); play >= 0 && anim) {
    const int fired = anim->TriggerCount(game::anim_params::Play);
    if (cs.clip != -2 && fired > cs.fired) cs.playStart = now;
    cs.fired = fired;
    if (now - cs.playStart < model.clips[std::size_t(play)].duration) {
      clip = play;
      loop = false;
    }
  }
  if (cs.clip == -2) {
    cs.clip = clip;
    cs.start = now - float(reinterpret_cast<std::uintptr_t>(anim) % 97) * 0.01f;  // walkers out of step
  } else if (clip != cs.clip) {
    cs.from = cs.clip;
    cs.fromStart = cs.start;
    cs.blendStart = now;
    cs.clip = clip;
    cs.start = clip == model.FindClip("Play") ? now : cs.start;  // loops keep their phase: feet stay in step
  }
  eng::SampleClip(model, cs.clip, now - cs.start, loop, state.pose);
  const float blend = (now - cs.blendStart) / kBlendSeconds;
  if (blend >= 1.0f || cs.from == cs.clip) return state.pose;
  eng::SampleClip(model, cs.from, now - cs.fromStart, true, state.from);
  eng::BlendPoses(state.from, state.pose, blend, state.blended);
  return state.blended;
}

}  // namespace

int ChooseClip(const eng::Model& model, bool run, bool carry) {
  if (carry) {
    const int held = model.FindClip(run ? "CarryWalk" : "CarryIdle");
    if (held >= 0) return held;
  }
  return model.FindClip(run ? "Walk" : "Idle");
}

bool EmitModelLook(eng::Engine& engine, const eng::GameObject& go, const eng::Visual& visual, const glm::mat4& around,
                   float rim, fe::RenderList& list) {
  const std::shared_ptr<const eng::Model> model = engine.services().Get<eng::ModelLibrary>().Get(visual.model);
  if (!model) return false;
  ModelLookState& state = StateOf(engine);
  std::shared_ptr<fe::ModelMesh>& mesh = state.meshes[model.get()];
  if (!mesh) mesh = MeshOf(*model);
  fe::ModelItem& item = list.models.emplace_back();
  item.mesh = mesh;
  glm::mat4 place = glm::translate(go.transform().LocalToWorld(), visual.modelOffset);
  if (visual.modelYaw != 0.0f) place = glm::rotate(place, glm::radians(visual.modelYaw), glm::vec3(0, 1, 0));
  item.model = glm::scale(place, glm::vec3(visual.modelScale));
  // The visual's colour tints the model's tinted parts; its alpha belongs to the primitive look
  // (a clear main shape under coloured parts), not the model.
  item.tint = {glm::vec3(visual.color), 1.0f};
  item.rim = rim;
  // A fixture pulses when it works, as a primitive look does; a character's clips replace the
  // bob and breath of the primitive figure.
  const bool character = rim > 0;
  if (!character) item.model = around * item.model;
  if (model->clips.empty()) return true;
  const eng::Animator* anim = go.GetComponentInParent<eng::Animator>();
  const eng::ModelPose& pose = Pose(state, *model, anim, float(engine.time().time));
  item.firstJoint = std::uint32_t(list.joints.size());
  item.jointCount = std::uint32_t(model->joints.size());
  eng::JointMatrices(*model, pose, list.joints);
  return true;
}

bool SiblingShowsModel(eng::Engine& engine, const eng::GameObject& go) {
  const eng::Transform* parent = go.transform().Parent();
  if (!parent) return false;
  eng::ModelLibrary& library = engine.services().Get<eng::ModelLibrary>();
  for (const eng::Transform* sibling : parent->Children()) {
    const eng::GameObject& other = sibling->gameObject();
    if (&other == &go || !other.ActiveInHierarchy()) continue;
    const auto* v = other.GetComponent<eng::Visual>();
    if (v && v->Enabled() && !v->model.empty() && library.Get(v->model)) return true;
  }
  return false;
}

}  // namespace app
