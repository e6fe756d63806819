#include "window/model_looks.h"

#include <engine/animator.h>
#include <engine/log.h>
#include <engine/model.h>
#include <engine/navigation.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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

// Whether a model fits the skeleton it follows, worked out (and any error logged) once a pair:
// the joint it rides, or -1 when it is skinned to the whole skeleton, and that joint's place at
// rest in the leader's space, where the rider's origin is pinned.
struct Fit {
  bool ok = false;
  int joint = -1;
  glm::vec3 rest{0.0f};
};

// Kept in the engine's services: meshes made from the engine's models, each character's clips.
struct ModelLookState {
  std::unordered_map<const eng::Model*, std::shared_ptr<fe::ModelMesh>> meshes;
  std::unordered_map<const eng::Animator*, ClipState> clips;
  std::map<std::tuple<const eng::Model*, const eng::Model*, std::string>, Fit> fits;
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
    // Walkers out of step, by the animator's object slot: the same in every run of a seed (an
    // address would give each run's pictures a different stride).
    cs.start = now - float(anim->Id().slot % 97) * 0.01f;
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

namespace {

// Where a visual's model stands in world space: its object's place moved by the visual's offset,
// turn and scale.
glm::mat4 ModelPlace(const glm::mat4& objectToWorld, const eng::Visual& visual) {
  glm::mat4 place = glm::translate(objectToWorld, visual.modelOffset);
  if (visual.modelYaw != 0.0f) place = glm::rotate(place, glm::radians(visual.modelYaw), glm::vec3(0, 1, 0));
  return glm::scale(place, glm::vec3(visual.modelScale));
}

std::string JointNames(const eng::Model& model) {
  std::string names;
  for (const eng::ModelJoint& j : model.joints) names += (names.empty() ? "" : ", ") + model.nodes[std::size_t(j.node)].name;
  return std::to_string(model.joints.size()) + " joints: " + names;
}

// Whether `follower` can take `leader`'s pose: the same joints by name and order when skinned to
// it, the named joint when riding one. A misfit is logged once, naming both files.
Fit FitOf(ModelLookState& state, const eng::Model& follower, const eng::Model& leader, const std::string& joint) {
  auto [it, fresh] = state.fits.try_emplace({&follower, &leader, joint});
  Fit& fit = it->second;
  if (!fresh) return fit;
  if (!joint.empty()) {
    for (std::size_t j = 0; j < leader.joints.size(); ++j)
      if (leader.nodes[std::size_t(leader.joints[j].node)].name == joint)
        fit = {true, int(j), glm::vec3(glm::inverse(leader.joints[j].inverseBind)[3])};
    if (!fit.ok)
      eng::Log::Error(follower.file + ": cannot ride joint \"" + joint + "\" of " + leader.file + ", which has " +
                      JointNames(leader) + "; drawn with its primitive look");
    return fit;
  }
  fit.ok = follower.joints.size() == leader.joints.size();
  for (std::size_t j = 0; fit.ok && j < leader.joints.size(); ++j)
    fit.ok = follower.nodes[std::size_t(follower.joints[j].node)].name == leader.nodes[std::size_t(leader.joints[j].node)].name;
  if (!fit.ok)
    eng::Log::Error(follower.file + ": its skeleton (" + JointNames(follower) + ") does not match " + leader.file + "'s (" +
                    JointNames(leader) + "); drawn with its primitive look");
  return fit;
}

// A model that follows another's: placed where the leader's model stands (on its joint, for a
// rider) and, when skinned, posed by the leader's joints this frame. False when the leader's
// model is not there or does not fit: the caller keeps the primitive look.
bool EmitFollower(eng::Engine& engine, ModelLookState& state, const eng::Model& model, const eng::Visual& visual,
                  fe::ModelMesh& mesh, fe::ModelItem& item, fe::RenderList& list) {
  const eng::Visual* leadVisual = visual.poseFrom.get();
  if (!leadVisual || leadVisual->model.empty() || leadVisual->poseFrom) return false;  // one level: no chains
  if (!leadVisual->Enabled() || !leadVisual->gameObject().ActiveInHierarchy()) return false;
  const std::shared_ptr<const eng::Model> lead = engine.services().Get<eng::ModelLibrary>().Get(leadVisual->model);
  if (!lead) return false;
  const Fit fit = FitOf(state, model, *lead, visual.poseJoint);
  if (!fit.ok) return false;
  const eng::GameObject& leadGo = leadVisual->gameObject();
  const eng::Animator* anim = leadGo.GetComponentInParent<eng::Animator>();
  const eng::ModelPose& pose = Pose(state, *lead, anim, float(engine.time().time));
  const glm::mat4 leadPlace = ModelPlace(leadGo.transform().LocalToWorld(), *leadVisual);
  const glm::mat4 own = ModelPlace(glm::mat4(1.0f), visual);
  if (fit.joint >= 0) {
    thread_local std::vector<glm::mat4> joints;
    joints.clear();
    eng::JointMatrices(*lead, pose, joints);
    // The rider is modelled round the joint's rest point, so bodies of other heights wear it too.
    item.model = leadPlace * joints[std::size_t(fit.joint)] * glm::translate(glm::mat4(1.0f), fit.rest) * own;
    return true;
  }
  item.model = leadPlace * own;
  // Clothes reach as far as the body they are posed with.
  if (mesh.boundsSpare == 0) mesh.boundsSpare = kPoseSpare * (lead->boundsMax.y - lead->boundsMin.y);
  item.firstJoint = std::uint32_t(list.joints.size());
  item.jointCount = std::uint32_t(lead->joints.size());
  eng::JointMatrices(*lead, pose, list.joints);
  return true;
}

}  // namespace

bool EmitModelLook(eng::Engine& engine, const eng::GameObject& go, const eng::Visual& visual, const glm::mat4& around,
                   float rim, fe::RenderList& list) {
  const std::shared_ptr<const eng::Model> model = engine.services().Get<eng::ModelLibrary>().Get(visual.model);
  if (!model) return false;
  ModelLookState& state = StateOf(engine);
  std::shared_ptr<fe::ModelMesh>& mesh = state.meshes[model.get()];
  if (!mesh) mesh = MeshOf(*model);
  fe::ModelItem item;
  item.mesh = mesh;
  // The visual's colour tints the model's tinted parts; its alpha belongs to the primitive look
  // (a clear main shape under coloured parts), not the model.
  item.tint = {glm::vec3(visual.color), 1.0f};
  item.rim = rim;
  // A fixture pulses when it works, as a primitive look does; a character's clips replace the
  // bob and breath of the primitive figure.
  const bool character = rim > 0;
  if (visual.poseFrom) {
    if (!EmitFollower(engine, state, *model, visual, *mesh, item, list)) return false;
    if (!character) item.model = around * item.model;
    list.models.push_back(std::move(item));
    return true;
  }
  item.model = ModelPlace(go.transform().LocalToWorld(), visual);
  if (!character) item.model = around * item.model;
  if (!model->clips.empty()) {
    const eng::Animator* anim = go.GetComponentInParent<eng::Animator>();
    const eng::ModelPose& pose = Pose(state, *model, anim, float(engine.time().time));
    item.firstJoint = std::uint32_t(list.joints.size());
    item.jointCount = std::uint32_t(model->joints.size());
    eng::JointMatrices(*model, pose, list.joints);
  }
  list.models.push_back(std::move(item));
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
    // A hat or outfit shows only with the model it follows, which answers for itself.
    if (v && v->Enabled() && !v->model.empty() && !v->poseFrom && library.Get(v->model)) return true;
  }
  return false;
}

}  // namespace app
