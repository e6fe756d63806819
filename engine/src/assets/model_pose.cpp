// Poses of a model: clips sampled, blended and turned into joint matrices; and the library that
// reads each model file once.
#include <engine/log.h>
#include <engine/model.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace eng {
namespace {

// The key pair round `t` and how far between them it lies.
void Bracket(const std::vector<float>& times, float t, std::size_t& i0, std::size_t& i1, float& f) {
  // `times` must be non-empty and ascending. At or beyond either end both indices name the same
  // key and `f` is 0, so a clip holds its end values instead of extrapolating.
  if (t <= times.front()) {
    i0 = i1 = 0;
    f = 0;
    return;
  }
  if (t >= times.back()) {
    i0 = i1 = times.size() - 1;
    f = 0;
    return;
  }
  // The first key strictly after `t`; the returns above guarantee that it exists and has one
  // before it. For times 0, 1, 3 and t = 1.5 this gives i1 = 2, i0 = 1 and f = 0.5 / 2 = 0.25.
  // Where keys share a time, the last of them becomes i0.
  const auto it = std::upper_bound(times.begin(), times.end(), t);
  i1 = std::size_t(it - times.begin());
  i0 = i1 - 1;
  const float span = times[i1] - times[i0];
  f = span > 0 ? (t - times[i0]) / span : 0.0f;
}

glm::quat Quat(glm::vec4 v) { return glm::quat(v.w, v.x, v.y, v.z); }

// A channel's value at `t`: linear (spherical for turns), held, or a cubic Hermite curve through
// the keys with the file's tangents.
glm::vec4 ValueAt(const ModelChannel& ch, float t, bool rotation) {
  std::size_t i0, i1;
  float f;
  Bracket(ch.times, t, i0, i1, f);
  switch (ch.blend) {
    case ModelChannel::Blend::Step: return ch.values[i0];
    case ModelChannel::Blend::Cubic: {
      const float dt = ch.times[i1] - ch.times[i0];
      // A cubic key takes three values, incoming tangent, value, outgoing tangent, so key 2 sits
      // at 6, 7 and 8. Tangents are per second; `dt` rescales them because `f` runs from 0 to 1.
      const glm::vec4 p0 = ch.values[i0 * 3 + 1], m0 = ch.values[i0 * 3 + 2] * dt;
      const glm::vec4 p1 = ch.values[i1 * 3 + 1], m1 = ch.values[i1 * 3] * dt;
      const float f2 = f * f, f3 = f2 * f;
      glm::vec4 v = (2 * f3 - 3 * f2 + 1) * p0 + (f3 - 2 * f2 + f) * m0 + (-2 * f3 + 3 * f2) * p1 + (f3 - f2) * m1;
      if (rotation) {
        // Mixing components does not keep unit length. A near-zero result has no direction to
        // normalise, so the earlier key stands in.
        const float len = glm::length(v);
        v = len > 1e-6f ? v / len : p0;
      }
      return v;
    }
    case ModelChannel::Blend::Linear: break;
  }
  if (rotation) {
    const glm::quat q = glm::slerp(Quat(ch.values[i0]), Quat(ch.values[i1]), f);
    return {q.x, q.y, q.z, q.w};
  }
  return glm::mix(ch.values[i0], ch.values[i1], f);
}

}  // namespace

void RestPose(const Model& model, ModelPose& pose) {
  const std::size_t n = model.nodes.size();
  pose.translation.resize(n);
  pose.rotation.resize(n);
  pose.scale.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    pose.translation[i] = model.nodes[i].translation;
    pose.rotation[i] = model.nodes[i].rotation;
    pose.scale[i] = model.nodes[i].scale;
  }
}

void SampleClip(const Model& model, int clipIndex, float seconds, bool loop, ModelPose& pose) {
  // Starting from rest sizes the arrays and gives a value to nodes without a channel; an unknown
  // clip index leaves the whole model at rest.
  RestPose(model, pose);
  if (clipIndex < 0 || std::size_t(clipIndex) >= model.clips.size()) return;
  const ModelClip& clip = model.clips[std::size_t(clipIndex)];
  float t = std::isfinite(seconds) ? seconds : 0.0f;
  if (loop && clip.duration > 0) {
    t = std::fmod(t, clip.duration);
    // fmod keeps the sign: with a duration of 2, t = -0.5 stays -0.5 and becomes 1.5 here.
    if (t < 0) t += clip.duration;
  }
  for (const ModelChannel& ch : clip.channels) {
    const glm::vec4 v = ValueAt(ch, t, ch.path == ModelChannel::Path::Rotation);
    const std::size_t node = std::size_t(ch.node);
    switch (ch.path) {
      case ModelChannel::Path::Translation: pose.translation[node] = glm::vec3(v); break;
      case ModelChannel::Path::Scale: pose.scale[node] = glm::vec3(v); break;
      case ModelChannel::Path::Rotation: pose.rotation[node] = Quat(v); break;
    }
  }
}

void BlendPoses(const ModelPose& a, const ModelPose& b, float weight, ModelPose& out) {
  const std::size_t n = std::min(a.translation.size(), b.translation.size());
  const float w = std::clamp(weight, 0.0f, 1.0f);
  out.translation.resize(n);
  out.rotation.resize(n);
  out.scale.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // `out` may be `a` or `b` itself, as each element is read before its slot is written.
    out.translation[i] = glm::mix(a.translation[i], b.translation[i], w);
    out.rotation[i] = glm::slerp(a.rotation[i], b.rotation[i], w);
    out.scale[i] = glm::mix(a.scale[i], b.scale[i], w);
  }
}

void JointMatrices(const Model& model, const ModelPose& pose, std::vector<glm::mat4>& out) {
  thread_local std::vector<glm::mat4> world;
  world.resize(model.nodes.size());
  // `nodeOrder` must list parents before children, since a child multiplies its parent's finished
  // matrix.
  for (int i : model.nodeOrder) {
    const std::size_t k = std::size_t(i);
    const glm::mat4 local =
        glm::scale(glm::translate(glm::mat4(1.0f), pose.translation[k]) * glm::mat4_cast(pose.rotation[k]), pose.scale[k]);
    const int parent = model.nodes[k].parent;
    world[k] = parent < 0 ? local : world[std::size_t(parent)] * local;
  }
  // Appends without clearing, so what `out` already holds stays in front of these joints.
  for (const ModelJoint& j : model.joints) out.push_back(world[std::size_t(j.node)] * j.inverseBind);
}

bool IsModelPath(std::string_view path) {
  // The length test refuses a bare ".glb" and, through the short circuit, keeps front() off an
  // empty path.
  const bool glb = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
  return glb && path.front() != '/' && path.find("..") == std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

std::shared_ptr<const Model> ModelLibrary::Get(const std::string& relativePath) {
  if (auto it = entries_.find(relativePath); it != entries_.end()) return it->second.model;
  // The entry is made before loading, so a failure is remembered too: later calls return null
  // without reading the file or warning again.
  Entry& entry = entries_[relativePath];
  auto model = std::make_shared<Model>();
  if (LoadModelFile(root_ / relativePath, *model, &entry.error)) {
    entry.model = std::move(model);
  } else {
    Log::Warning(entry.error + "; its object keeps its primitive look");
  }
  return entry.model;
}

std::string ModelLibrary::ErrorOf(const std::string& relativePath) const {
  auto it = entries_.find(relativePath);
  return it == entries_.end() ? std::string() : it->second.error;
}

}  // namespace eng
