/*
 * Culls a frame's models against the eye's and the sun's views, sorts them by mesh and draws them
 * instanced in an eye pass and a shadow pass. Init must succeed first; then Prepare runs once a
 * frame and fills the instance buffer, the joint texture and the groups, which DrawEye and
 * DrawShadow only read. Each group holds one mesh's instances in three consecutive runs, so a pass
 * picks its models by offset and count. Meshes are uploaded when first needed and kept, keyed by
 * address, until the destructor. All of it needs the GL context current.
 */
#include "render/model_pass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/camera_math.h"
#include "render/gl_shaders.h"

namespace fe {
namespace {

// Rows of the joint texture: GL 3.3 promises textures 1024 texels high, so a frame poses at
// most this many joints; models past them are drawn at rest.
constexpr int kMaxJointRows = 1024;
// Unit 1, between the pictures and the joints, is where DrawEye expects the shadow map.
constexpr GLuint kJointUnit = 2;
constexpr GLuint kPictureUnit = 0;
// Models smaller than this (goods, coins) cast no shadow: on the shelves their shadows hardly
// show, and the sun's pass would shade every one of their vertices again.
constexpr float kMinCasterSize = 1.5f;

bool Casts(const ModelItem& item) {
  const glm::vec3 extent = item.mesh->boundsMax - item.mesh->boundsMin;
  // The length of the model's y axis stands for the scale on all three. A mesh whose longest side
  // is 0.5 casts at scale 3 (1.5) but not at scale 2 (1.0).
  const float scale = glm::length(glm::vec3(item.model[1]));
  return std::max({extent.x, extent.y, extent.z}) * scale >= kMinCasterSize;
}

// The box a model item may take up: its rest bounds with room for its pose, placed by `model`,
// as the unit box ClipBox tests.
glm::mat4 BoundsBox(const ModelItem& item) {
  const ModelMesh& m = *item.mesh;
  const glm::vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
  // The spare room is added on both sides, hence twice: bounds 0 to 2 with 0.5 to spare give a
  // size of 3 about centre 1. The floor of 1e-3 keeps a flat mesh from making a matrix that
  // squashes an axis to nothing.
  const glm::vec3 size = glm::max(m.boundsMax - m.boundsMin + glm::vec3(2 * m.boundsSpare), glm::vec3(1e-3f));
  return glm::scale(glm::translate(item.model, centre), size);
}

}  // namespace

ModelPass::~ModelPass() {
  for (auto& [mesh, gpu] : meshes_) {
    glDeleteVertexArrays(1, &gpu.vao);
    const GLuint buffers[] = {gpu.vbo, gpu.ibo};
    glDeleteBuffers(2, buffers);
    // Meshes without a picture share the white texture, so it is skipped here and deleted once
    // after the loop.
    if (gpu.texture != whiteTexture_) glDeleteTextures(1, &gpu.texture);
  }
  glDeleteTextures(1, &whiteTexture_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteTextures(1, &jointTexture_);
  glDeleteProgram(eyeProgram_);
  glDeleteProgram(shadowProgram_);
}

bool ModelPass::Init(std::string* error) {
  eyeProgram_ = LinkProgram(ShaderProgram::Model, error);
  if (!eyeProgram_) return false;
  shadowProgram_ = LinkProgram(ShaderProgram::ModelShadow, error);
  if (!shadowProgram_) return false;
  eye_.viewProjection = glGetUniformLocation(eyeProgram_, "uViewProjection");
  eye_.lightViewProjection = glGetUniformLocation(eyeProgram_, "uLightViewProjection");
  eye_.toLight = glGetUniformLocation(eyeProgram_, "uToLight");
  eye_.eye = glGetUniformLocation(eyeProgram_, "uEye");
  eye_.shadows = glGetUniformLocation(eyeProgram_, "uShadows");
  eye_.shadowMap = glGetUniformLocation(eyeProgram_, "uShadowMap");
  eye_.joints = glGetUniformLocation(eyeProgram_, "uJoints");
  eye_.picture = glGetUniformLocation(eyeProgram_, "uPicture");
  shadow_.viewProjection = glGetUniformLocation(shadowProgram_, "uViewProjection");
  shadow_.joints = glGetUniformLocation(shadowProgram_, "uJoints");
  glGenBuffers(1, &instanceVbo_);
  glGenTextures(1, &jointTexture_);
  glBindTexture(GL_TEXTURE_2D, jointTexture_);
  // The joint texture has no mipmaps, so GL's default mipmapped filter would leave it incomplete
  // and its matrices unreadable.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  // Upload falls back on this texture, so it must exist before the first Prepare. White leaves the
  // shaded colour as it is when the shader multiplies by it.
  whiteTexture_ = UploadPicture(1, 1, white);
  return true;
}

unsigned ModelPass::UploadPicture(int width, int height, const std::uint8_t* rgba) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Four bytes a pixel make every row a multiple of four, so the rows are read without padding.
  // `rgba` must hold width × height × 4 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Rows from the top go in first: the model's (0,0) at the top-left reads the first row.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

ModelPass::GpuMesh& ModelPass::Upload(const ModelMesh& mesh) {
  GpuMesh& gpu = meshes_[&mesh];
  // A vertex array already made marks the mesh as uploaded, so later changes to the same mesh
  // object do not reach the GPU.
  if (gpu.vao) return gpu;
  glGenVertexArrays(1, &gpu.vao);
  glBindVertexArray(gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(ModelVertex)), mesh.vertices.data(),
               GL_STATIC_DRAW);
  const auto attribute = [](GLuint loc, GLint n, GLenum type, GLboolean normalized, std::size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, normalized, sizeof(ModelVertex), reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, position));
  attribute(1, 3, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, normal));
  attribute(11, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ModelVertex, color));
  // Joint numbers are not normalized, so 7 arrives as 7.0 and can be added to the instance's first
  // joint. Colours and weights are: 255 arrives as 1.0.
  attribute(12, 4, GL_UNSIGNED_BYTE, GL_FALSE, offsetof(ModelVertex, joints));
  attribute(13, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(ModelVertex, weights));
  // Tint, picture place and whether it is read: one input, as the other fifteen are taken.
  static_assert(offsetof(ModelVertex, textured) == offsetof(ModelVertex, tint) + 3 * sizeof(float));
  attribute(14, 4, GL_FLOAT, GL_FALSE, offsetof(ModelVertex, tint));
  glGenBuffers(1, &gpu.ibo);
  // The index buffer's binding belongs to the vertex array, so it is bound while that array is,
  // and must not be unbound before it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // These inputs advance once an instance. Their pointers are left to BindInstances, since they
  // change with the run being drawn.
  for (GLuint loc : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 15u}) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  gpu.indexCount = int(mesh.indices.size());
  const ModelTexture& t = mesh.texture;
  // The byte count must match the size exactly, 16 for a 2×2 picture; otherwise the mesh is drawn
  // with the white texture.
  const bool pictured = t.width > 0 && t.height > 0 && t.rgba.size() == std::size_t(t.width) * std::size_t(t.height) * 4;
  gpu.texture = pictured ? UploadPicture(t.width, t.height, t.rgba.data()) : whiteTexture_;
  return gpu;
}

// A null `sunViewProjection` means no shadows this frame: no model counts as a caster, and
// DrawShadow then draws nothing.
void ModelPass::Prepare(const RenderList& list, const glm::mat4& eyeViewProjection, const glm::mat4* sunViewProjection) {
  ++frame_;
  groups_.clear();
  instances_.clear();
  order_.clear();
  const std::size_t n = list.models.size();
  where_.assign(n, 0);
  const ClipBox eyeBox(eyeViewProjection);
  const ClipBox sunBox(sunViewProjection ? *sunViewProjection : glm::mat4(1.0f));
  for (std::size_t i = 0; i < n; ++i) {
    const ModelItem& item = list.models[i];
    // Written as a negated test so that a NaN alpha is dropped along with zero and negative ones.
    if (!item.mesh || item.mesh->indices.empty() || !(item.tint.a > 0.0f)) continue;
    const glm::mat4 box = BoundsBox(item);
    const bool casts = sunViewProjection && Casts(item);
    // 1 is in view and casting, 2 in view only, 3 casting from out of view, and 0 is dropped. The
    // sort relies on this order to put the two runs the eye sees side by side.
    if (eyeBox.Touches(box, 0.5f)) where_[i] = casts ? 1 : 2;
    else if (casts && sunBox.Touches(box, 0.5f)) where_[i] = 3;
    if (where_[i]) order_.push_back(std::uint32_t(i));
  }
  // One group a mesh: the casters in view, the rest in view, then the casters out of view.
  std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    const ModelMesh* ma = list.models[a].mesh.get();
    const ModelMesh* mb = list.models[b].mesh.get();
    // std::less gives unrelated pointers a consistent order, which a plain < does not promise.
    return ma != mb ? std::less<const ModelMesh*>()(ma, mb) : where_[a] < where_[b];
  });
  const std::size_t jointRows = std::min<std::size_t>(list.joints.size(), kMaxJointRows);
  for (std::uint32_t i : order_) {
    const ModelItem& item = list.models[i];
    if (groups_.empty() || groups_.back().mesh != item.mesh.get()) {
      groups_.push_back({item.mesh.get(), std::uint32_t(instances_.size()), 0, 0, 0});
      GpuMesh& gpu = Upload(*item.mesh);
      // lastFrame is 0 only until the line below first sets it, so each mesh is added once.
      if (gpu.lastFrame == 0) held_.push_back(item.mesh);
      gpu.lastFrame = frame_;
    }
    Group& g = groups_.back();
    // Marks 1, 1, 2, 3 in a group starting at 0 give counts 2, 1, 1: the eye draws instances 0 to
    // 2, the sun 0 to 1 and then 3.
    ++(where_[i] == 1 ? g.seenCasting : where_[i] == 2 ? g.seenOnly : g.castingOnly);
    Instance& inst = instances_.emplace_back();
    std::memcpy(inst.model, glm::value_ptr(item.model), sizeof inst.model);
    const glm::mat3 normal = NormalMatrix(item.model);
    std::memcpy(inst.normal, glm::value_ptr(normal), sizeof inst.normal);
    const glm::vec4 tint = glm::clamp(item.tint, 0.0f, 1.0f);
    std::memcpy(inst.tint, glm::value_ptr(tint), sizeof inst.tint);
    // std::clamp would let a NaN through, so a rim that is not finite becomes 0.
    inst.rim = std::isfinite(item.rim) ? std::clamp(item.rim, 0.0f, 1.0f) : 0.0f;
    // A pose must fit whole: with 1024 rows, 30 joints from row 1000 would end at 1030, so that
    // model gets -1 and is drawn at rest.
    const bool posed = item.jointCount > 0 && std::size_t(item.firstJoint) + item.jointCount <= jointRows;
    inst.firstJoint = posed ? float(item.firstJoint) : -1.0f;
  }
  // The groups are empty too by now, so both draw methods return at once and last frame's buffer
  // contents are not drawn.
  if (instances_.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  if (instances_.size() > instanceCapacity_) instanceCapacity_ = std::max(instances_.size(), instanceCapacity_ * 2);
  // Asking for new storage each frame lets the driver keep the old one for draws still in flight
  // instead of waiting for them.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(instances_.size() * sizeof(Instance)), instances_.data());
  if (jointRows > 0) {
    glBindTexture(GL_TEXTURE_2D, jointTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (int(jointRows) > jointRows_) {
      // Doubling keeps reallocation rare: 64 rows grow to 128 when 65 are needed. The old contents
      // are lost, but the upload below writes every row this frame uses.
      jointRows_ = std::min(kMaxJointRows, std::max(int(jointRows), jointRows_ * 2));
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 4, jointRows_, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    // Each matrix fills one row, a column to a texel, which is how the shader's Joint() puts it
    // together again.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, GLsizei(jointRows), GL_RGBA, GL_FLOAT, list.joints.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

// Instanced draws in GL 3.3 start at instance 0, so a run further in is reached by moving the
// pointers by `first` instances. The mesh's vertex array must be bound before the call, as it
// records them.
void ModelPass::BindInstances(std::uint32_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const std::size_t base = std::size_t(first) * sizeof(Instance);
  const auto at = [&](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
  for (GLuint col = 0; col < 4; ++col)
    glVertexAttribPointer(2 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          at(offsetof(Instance, model) + col * 4 * sizeof(float)));
  for (GLuint col = 0; col < 3; ++col)
    glVertexAttribPointer(6 + col, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          at(offsetof(Instance, normal) + col * 3 * sizeof(float)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, tint)));
  glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, rim)));
  glVertexAttribPointer(15, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, firstJoint)));
}

void ModelPass::Draw(const Group& g, std::uint32_t first, std::uint32_t count, Counts& counts) {
  if (count == 0) return;
  const GpuMesh& gpu = meshes_[g.mesh];
  glBindVertexArray(gpu.vao);
  BindInstances(first);
  glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
  ++counts.drawCalls;
  counts.items += int(count);
  // An index count of 36 drawn for 5 instances adds 12 × 5 = 60 triangles.
  counts.triangles += gpu.indexCount / 3 * int(count);
}

ModelPass::Counts ModelPass::DrawEye(const glm::mat4& viewProjection, const glm::mat4& lightViewProjection,
                                     glm::vec3 toLight, glm::vec3 eye, bool shadows) {
  Counts counts;
  if (groups_.empty()) return counts;
  glUseProgram(eyeProgram_);
  glUniformMatrix4fv(eye_.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(eye_.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
  glUniform3fv(eye_.toLight, 1, glm::value_ptr(toLight));
  glUniform3fv(eye_.eye, 1, glm::value_ptr(eye));
  glUniform1f(eye_.shadows, shadows ? 1.0f : 0.0f);
  // The caller must have the shadow map bound to unit 1. The shader samples it even when `shadows`
  // is false and then gives the result no weight.
  glUniform1i(eye_.shadowMap, 1);
  glActiveTexture(GL_TEXTURE0 + kJointUnit);
  glBindTexture(GL_TEXTURE_2D, jointTexture_);
  glUniform1i(eye_.joints, GLint(kJointUnit));
  glUniform1i(eye_.picture, GLint(kPictureUnit));
  // The picture unit is made active last, so the binds in the loop replace the picture and leave
  // the joint texture in place.
  glActiveTexture(GL_TEXTURE0 + kPictureUnit);
  for (const Group& g : groups_) {
    glBindTexture(GL_TEXTURE_2D, meshes_[g.mesh].texture);
    // Casting or not, the models in view lie next to each other, so one draw covers them.
    Draw(g, g.first, g.seenCasting + g.seenOnly, counts);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  return counts;
}

// `lightViewProjection` should be the matrix Prepare was given for the sun, since the casters out
// of view were chosen with it.
ModelPass::Counts ModelPass::DrawShadow(const glm::mat4& lightViewProjection) {
  Counts counts;
  if (groups_.empty()) return counts;
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(shadow_.viewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
  glActiveTexture(GL_TEXTURE0 + kJointUnit);
  glBindTexture(GL_TEXTURE_2D, jointTexture_);
  glUniform1i(shadow_.joints, GLint(kJointUnit));
  glActiveTexture(GL_TEXTURE0);
  // The casters in view, then those out of view: two runs of the group's instances.
  for (const Group& g : groups_) {
    Draw(g, g.first, g.seenCasting, counts);
    Draw(g, g.first + g.seenCasting + g.seenOnly, g.castingOnly, counts);
  }
  glBindVertexArray(0);
  return counts;
}

}  // namespace fe
