#pragma once
// A 3D model read from a glTF 2.0 binary (.glb): one vertex and index list for the whole file,
// its materials, its node tree, the joints that move its vertices and its animation clips, all in
// the game's left-handed axes (the file's x turned round).
//
// Every vertex hangs from one to four joints. A skinned mesh's joints are its skin's; a rigid
// mesh's vertices all hang from the node that holds the mesh, so a clip that turns a machine's
// lid moves the lid the same way a walk moves a leg. With no clip playing, every joint matrix is
// the identity and the vertices stand where the file puts them at rest.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

struct ModelVertex {
  glm::vec3 position{0.0f};  ///< at rest, in the model's space
  glm::vec3 normal{0, 1, 0};
  glm::vec4 color{1.0f};     ///< the vertex colour times its material's base colour
  glm::u8vec4 joints{0};     ///< indices into Model::joints
  glm::vec4 weights{1, 0, 0, 0};
  float tint = 0;            ///< 1: the vertex takes the colour of the object that shows it
  glm::vec2 uv{0.0f};        ///< where it reads the model's picture (0,0 its top-left)
  float textured = 0;        ///< 1: its colour is also multiplied by the picture
};

/// A material as drawn: its base colour; a name starting "Tint" marks the parts that take the
/// showing object's colour (a shirt that differs between customers); a textured material's parts
/// are also coloured by the model's picture.
struct ModelMaterial {
  std::string name;
  glm::vec4 baseColor{1.0f};
  bool tint = false;
  bool textured = false;
};

/// A picture decoded from the file: RGBA, rows from the top.
struct ModelImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0f};
};

struct ModelJoint {
  int node = 0;                     ///< the node whose movement the joint follows
  glm::mat4 inverseBind{1.0f};      ///< model space at rest to the node's space
};

struct ModelChannel {
  enum class Path { Translation, Rotation, Scale };
  int node = 0;
  Path path = Path::Translation;
  enum class Blend { Linear, Step, Cubic };
  Blend blend = Blend::Linear;      ///< linear is spherical for rotations
  std::vector<float> times;         ///< seconds, rising
  /// xyz, or a quaternion as x, y, z, w; cubic keys hold three a key: in-tangent, value,
  /// out-tangent.
  std::vector<glm::vec4> values;
};

struct ModelClip {
  std::string name;
  float duration = 0;
  std::vector<ModelChannel> channels;
};

struct Model {
  std::string file;  ///< the name errors and logs use
  std::vector<ModelVertex> vertices;
  std::vector<std::uint32_t> indices;  ///< triangles
  std::vector<ModelMaterial> materials;
  std::vector<ModelNode> nodes;
  std::vector<int> nodeOrder;          ///< every node after its parent
  std::vector<ModelJoint> joints;
  std::vector<ModelClip> clips;
  /// The base-colour picture its textured materials share (one a model); empty when none is.
  ModelImage texture;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  ///< of the vertices at rest

  /// The clip of that name, or -1.
  int FindClip(std::string_view name) const;
};

/// Limits a model file must keep: far above what a low-poly game model needs, so a damaged
/// count cannot make the reader reserve gigabytes.
inline constexpr std::size_t kMaxModelFileBytes = 16u << 20;
inline constexpr std::size_t kMaxModelVertices = 1u << 18;
inline constexpr std::size_t kMaxModelJoints = 128;
/// A model's picture is a small label or palette: past this side it is a mistake in the art.
inline constexpr int kMaxModelImageSide = 1024;

/// Reads a .glb file. On failure returns false and sets `error` to a message that names the
/// file and what is wrong with it.
bool LoadModelFile(const std::filesystem::path& path, Model& out, std::string* error);
/// The same from bytes already read; `name` stands for the file in messages.
bool LoadModelBytes(std::span<const std::uint8_t> bytes, std::string_view name, Model& out, std::string* error);

/// A pose: every node's local transform.
struct ModelPose {
  std::vector<glm::vec3> translation;
  std::vector<glm::quat> rotation;
  std::vector<glm::vec3> scale;
};

/// The nodes at rest.
void RestPose(const Model& model, ModelPose& pose);
/// The rest pose moved by `clip` at `seconds` (wrapped round the clip's length when `loop`,
/// held at its ends otherwise). A clip number out of range gives the rest pose.
void SampleClip(const Model& model, int clip, float seconds, bool loop, ModelPose& pose);
/// `a` moved towards `b` by `weight` (0: a, 1: b); both poses of the same model.
void BlendPoses(const ModelPose& a, const ModelPose& b, float weight, ModelPose& out);
/// Each joint's matrix for the pose (model space at rest to model space posed), appended to `out`.
void JointMatrices(const Model& model, const ModelPose& pose, std::vector<glm::mat4>& out);

/// A model path the data may name: relative, inside the data folder (no ".."), a .glb.
bool IsModelPath(std::string_view path);

/// Models by their path under a root folder, each read once; a file that fails is logged once
/// with its error and then answered with none, so the caller keeps its fallback look.
class ModelLibrary {
 public:
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
  /// The model at `relativePath` under the root, or none.
  std::shared_ptr<const Model> Get(const std::string& relativePath);
  /// The error of the last failed load of `relativePath`, empty if it loaded or was never asked.
  std::string ErrorOf(const std::string& relativePath) const;

 private:
  struct Entry {
    std::shared_ptr<const Model> model;
    std::string error;
  };
  std::filesystem::path root_;
  std::unordered_map<std::string, Entry> entries_;  // asked for every model look every frame
};

}  // namespace eng
