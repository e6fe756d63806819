#pragma once
// The models of a frame: each mesh uploaded once and kept while items use it, the items of one
// mesh drawn together in one instanced call, skinned on the GPU from the frame's joint matrices
// (a float texture, four texels a matrix), coloured by the mesh's picture (mipmapped, uploaded
// with it), lit like the primitives and casting into the same shadow map. Needs the renderer's GL context current.
#include "render/render_list.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace fe {

class ModelPass {
 public:
  ModelPass() = default;
  ~ModelPass();
  ModelPass(const ModelPass&) = delete;
  ModelPass& operator=(const ModelPass&) = delete;

  bool Init(std::string* error);
  /// This frame's models in view of the eye, or casting into the sun's box when
  /// `sunViewProjection` is given (large models only): grouped by mesh, uploaded with their joints.
  void Prepare(const RenderList& list, const glm::mat4& eyeViewProjection, const glm::mat4* sunViewProjection);
  struct Counts {
    int drawCalls = 0, items = 0, triangles = 0;
  };
  /// The eye's pass, with the scene program's lighting and the shadow map bound on unit 1.
  Counts DrawEye(const glm::mat4& viewProjection, const glm::mat4& lightViewProjection, glm::vec3 toLight,
                 glm::vec3 eye, bool shadows);
  /// Depth from the sun, into the bound shadow framebuffer.
  Counts DrawShadow(const glm::mat4& lightViewProjection);

 private:
  struct Instance {
    float model[16];
    float normal[9];
    float tint[4];
    float rim;
    float firstJoint;  // -1: at rest
  };
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    unsigned texture = 0;  // its own picture, or the shared white texel
    int indexCount = 0;
    std::uint64_t lastFrame = 0;
  };
  struct Group {
    const ModelMesh* mesh;
    // Instances from `first`: in view and casting, in view only, casting only (out of view).
    std::uint32_t first, seenCasting, seenOnly, castingOnly;
  };
  GpuMesh& Upload(const ModelMesh& mesh);
  unsigned UploadPicture(int width, int height, const std::uint8_t* rgba);
  void BindInstances(std::uint32_t first);
  void Draw(const Group& g, std::uint32_t first, std::uint32_t count, Counts& counts);

  unsigned eyeProgram_ = 0, shadowProgram_ = 0;
  unsigned instanceVbo_ = 0, jointTexture_ = 0;
  unsigned whiteTexture_ = 0;  // the picture of meshes without one: one shader serves both
  int jointRows_ = 0;
  struct {
    int viewProjection = -1, toLight = -1, lightViewProjection = -1, eye = -1, shadows = -1, shadowMap = -1,
        joints = -1, picture = -1;
  } eye_;
  struct {
    int viewProjection = -1, joints = -1;
  } shadow_;
  std::unordered_map<const ModelMesh*, GpuMesh> meshes_;
  std::vector<std::shared_ptr<const ModelMesh>> held_;  // kept alive while uploaded
  std::vector<Group> groups_;
  std::vector<Instance> instances_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint8_t> where_;  // per model item: 0 out, 1 seen casting, 2 seen only, 3 casting only
  std::uint64_t frame_ = 0;
  std::size_t instanceCapacity_ = 0;
};

}  // namespace fe
