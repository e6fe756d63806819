// Reading a .glb into a Model. The glTF reader parses the file; everything taken from it here is
// checked first (accessors inside their buffers, indices inside their vertices, joints inside
// their skins, a node tree without loops), so a damaged file ends in an error, not a bad read.
#include <engine/model.h>

#include "assets/gltf_reader.h"
#include "assets/png_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace eng {
namespace {

namespace tg = tinygltf;

// Thrown by Fail at any depth of the readers below and caught once, in LoadModelBytes, which turns
// it into a false return with an error text. It does not derive from std::exception, so a handler
// for that type would not catch it.
struct Failure {
  std::string what;
};

[[noreturn]] void Fail(std::string what) { throw Failure{std::move(what)}; }

// Gives 0 for element types this loader does not read, which ReadAccessor treats as a failure.
int ComponentsOf(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
  }
}

// Bytes per component, 0 when unknown. ReadAccessor sizes its bounds check with this number, so it
// must agree with what ReadComponent copies for the same type: a type added here without a case
// there would be read as a four-byte float.
int BytesOf(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

// One component as a number; normalised integers as 0..1 (or -1..1).
double ReadComponent(const unsigned char* p, int componentType, bool normalized) {
  // Values are copied out with memcpy because a component may sit at an address not aligned for
  // its type.
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      std::int8_t v;
      std::memcpy(&v, p, 1);
      // Signed bytes reach one step further below zero than above: -128 / 127 is about -1.008, so
      // the result is held at -1. The 16-bit case does the same for -32768.
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// An accessor's elements as numbers, `components` per element, after checking that every byte
// it names lies inside its buffer view and that view inside its buffer.
struct Read {
  // Flat, element after element: component c of element i is at i * components + c.
  std::vector<double> values;
  std::size_t count = 0;
  int components = 0;
  int componentType = 0;
};

// The single gate between file data and the code that uses it: attributes, indices, inverse bind
// matrices and animation keys all come through here. `types` lists the element types the caller
// can handle, and `what` starts the error text. It returns a full copy as doubles, which hold
// every 32-bit index exactly.
Read ReadAccessor(const tg::Model& m, int index, const char* what, std::initializer_list<int> types) {
  if (index < 0 || std::size_t(index) >= m.accessors.size())
    Fail(std::string(what) + ": accessor " + std::to_string(index) + " does not exist");
  const tg::Accessor& a = m.accessors[std::size_t(index)];
  const std::string where = std::string(what) + " (accessor " + std::to_string(index) + ")";
  if (std::find(types.begin(), types.end(), a.type) == types.end()) Fail(where + ": unexpected element type");
  if (a.sparse.isSparse) Fail(where + ": sparse accessors are not supported");
  const int comps = ComponentsOf(a.type);
  const int bytes = BytesOf(a.componentType);
  if (comps == 0 || bytes == 0) Fail(where + ": unknown component type");
  // Checked before anything is allocated, so a huge count in a damaged file cannot ask for a huge
  // vector. The limit covers every kind of accessor, index lists included, not just vertices.
  if (a.count > kMaxModelVertices * 4) Fail(where + ": " + std::to_string(a.count) + " elements is too many");
  if (a.bufferView < 0 || std::size_t(a.bufferView) >= m.bufferViews.size())
    Fail(where + ": buffer view " + std::to_string(a.bufferView) + " does not exist");
  const tg::BufferView& view = m.bufferViews[std::size_t(a.bufferView)];
  if (view.buffer < 0 || std::size_t(view.buffer) >= m.buffers.size()) Fail(where + ": its buffer does not exist");
  const std::vector<unsigned char>& data = m.buffers[std::size_t(view.buffer)].data;
  // The offset is compared first so that the subtraction cannot wrap round: with 100 bytes of data
  // and an offset of 120, the unsigned 100 - 120 would become a huge number and pass.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
    Fail(where + ": its buffer view runs past the end of its buffer");
  const std::size_t element = std::size_t(comps) * std::size_t(bytes);
  // A stride of zero means the elements are packed tightly. Otherwise other attributes may lie
  // between them, as in interleaved vertices.
  const std::size_t stride = view.byteStride ? view.byteStride : element;
  if (stride < element) Fail(where + ": byte stride is smaller than an element");
  // An empty accessor skips this, since count - 1 would wrap round.
  if (a.count > 0) {
    // The last element needs only its own bytes, not a full stride. Three float VEC3s at stride 16
    // and offset 0 span 16 * 2 + 12 = 44 bytes, so a view of 44 is enough though 3 * 16 is 48.
    const std::size_t span = a.byteOffset + stride * (a.count - 1) + element;
    if (a.byteOffset > view.byteLength || span > view.byteLength) Fail(where + ": runs past the end of its buffer view");
  }
  Read out;
  out.count = a.count;
  out.components = comps;
  out.componentType = a.componentType;
  out.values.resize(a.count * std::size_t(comps));
  const unsigned char* base = data.data() + view.byteOffset + a.byteOffset;
  for (std::size_t i = 0; i < a.count; ++i)
    for (int c = 0; c < comps; ++c) {
      const double v = ReadComponent(base + i * stride + std::size_t(c * bytes), a.componentType, a.normalized);
      // Refusing NaN and infinity here lets the later range tests work, as every comparison with
      // NaN is false and a NaN would slip past tests such as `weight < 0`.
      if (!std::isfinite(v)) Fail(where + ": holds a value that is not a finite number");
      out.values[i * std::size_t(comps) + std::size_t(c)] = v;
    }
  return out;
}

// Fills the nodes under the same numbers as in the file, so node numbers in skins, meshes and
// clips stay valid, then builds nodeOrder, in which each parent comes before its children.
void ReadNodes(const tg::Model& m, Model& out) {
  out.nodes.resize(m.nodes.size());
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    const tg::Node& n = m.nodes[i];
    ModelNode& node = out.nodes[i];
    node.name = n.name;
    // A node carries either a whole matrix or separate parts. The matrix is split into parts: the
    // last column is the translation, the lengths of the first three are the scale, and those
    // columns divided by their lengths give the rotation. Both glTF and glm store matrices column
    // by column, so the numbers are copied straight across.
    if (n.matrix.size() == 16) {
      glm::mat4 mat;
      for (int k = 0; k < 16; ++k) glm::value_ptr(mat)[k] = float(n.matrix[std::size_t(k)]);
      node.translation = glm::vec3(mat[3]);
      node.scale = {glm::length(glm::vec3(mat[0])), glm::length(glm::vec3(mat[1])), glm::length(glm::vec3(mat[2]))};
      // A scale of zero on an axis leaves no direction to divide out, so the rotation then keeps
      // its default.
      if (node.scale.x > 0 && node.scale.y > 0 && node.scale.z > 0)
        node.rotation = glm::quat_cast(glm::mat3(glm::vec3(mat[0]) / node.scale.x, glm::vec3(mat[1]) / node.scale.y,
                                                 glm::vec3(mat[2]) / node.scale.z));
    } else {
      if (n.translation.size() == 3) node.translation = {n.translation[0], n.translation[1], n.translation[2]};
      // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w first, hence
      // element 3 leading.
      if (n.rotation.size() == 4)
        node.rotation = glm::normalize(glm::quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]),
                                                 float(n.rotation[2])));
      if (n.scale.size() == 3) node.scale = {n.scale[0], n.scale[1], n.scale[2]};
    }
    for (int child : n.children) {
      if (child < 0 || std::size_t(child) >= m.nodes.size())
        Fail("node " + std::to_string(i) + " names child " + std::to_string(child) + ", which does not exist");
      // Allowing one parent per node is what makes the walk below end: a node can be appended only
      // through its parent, so at most once. A child listed twice by the same node is refused here
      // too.
      if (out.nodes[std::size_t(child)].parent != -1 || std::size_t(child) == i)
        Fail("node " + std::to_string(child) + " has more than one parent");
      out.nodes[std::size_t(child)].parent = int(i);
    }
  }
  // Parents before children; a node never reached from a root sits in a loop.
  for (std::size_t i = 0; i < out.nodes.size(); ++i)
    if (out.nodes[i].parent == -1) out.nodeOrder.push_back(int(i));
  // Breadth first over a list that grows while it is walked, so it goes by index; push_back could
  // invalidate an iterator. If node 0 has child 2 and node 2 has child 1, the list grows from 0 to
  // 0, 2 and then 0, 2, 1.
  for (std::size_t k = 0; k < out.nodeOrder.size(); ++k)
    for (int child : m.nodes[std::size_t(out.nodeOrder[k])].children) out.nodeOrder.push_back(child);
  // Each node of a loop has a parent, so none of them starts the list and none is reached from it;
  // the list comes out shorter than the node count.
  if (out.nodeOrder.size() != out.nodes.size()) Fail("the node tree has a loop");
}

// Applied to a point from right to left: scale, then rotation, then translation.
glm::mat4 LocalMatrix(glm::vec3 t, glm::quat r, glm::vec3 s) {
  return glm::scale(glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r), s);
}

// The model-space matrix of each node in its rest position. One pass is enough because nodeOrder
// puts a parent first, so world[parent] is already filled in when a child multiplies by it.
std::vector<glm::mat4> RestWorld(const Model& model) {
  std::vector<glm::mat4> world(model.nodes.size());
  for (int i : model.nodeOrder) {
    const ModelNode& n = model.nodes[std::size_t(i)];
    const glm::mat4 local = LocalMatrix(n.translation, n.rotation, n.scale);
    world[std::size_t(i)] = n.parent < 0 ? local : world[std::size_t(n.parent)] * local;
  }
  return world;
}

// The picture image `index` holds, after checking that its bytes lie inside their buffer.
void ReadImage(const tg::Model& m, int index, ModelImage& out) {
  const std::string where = "image " + std::to_string(index);
  // The index is not checked here; ReadMaterials has done that before calling.
  const tg::Image& image = m.images[std::size_t(index)];
  if (image.bufferView < 0) Fail(where + ": not embedded in the file");
  if (std::size_t(image.bufferView) >= m.bufferViews.size())
    Fail(where + ": buffer view " + std::to_string(image.bufferView) + " does not exist");
  const tg::BufferView& view = m.bufferViews[std::size_t(image.bufferView)];
  if (view.buffer < 0 || std::size_t(view.buffer) >= m.buffers.size()) Fail(where + ": its buffer does not exist");
  const std::vector<unsigned char>& data = m.buffers[std::size_t(view.buffer)].data;
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
    Fail(where + ": its buffer view runs past the end of its buffer");
  std::string why;
  if (!DecodePng(std::span(data.data() + view.byteOffset, view.byteLength), kMaxModelImageSide, out.width, out.height,
                 out.rgba, &why))
    Fail(where + " " + why);
}

// Appends one ModelMaterial for each material in the file, in file order, since ReadPrimitive
// looks them up by the file's material number. It therefore has to run before ReadMeshes.
void ReadMaterials(const tg::Model& m, Model& out) {
  int picture = -1;  // the one image the textured materials share
  for (const tg::Material& mat : m.materials) {
    ModelMaterial& material = out.materials.emplace_back();
    material.name = mat.name;
    const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4) material.baseColor = {f[0], f[1], f[2], f[3]};
    // True when the name begins with exactly "Tint", capital included: "Tint" and "TintShirt"
    // match, "tint" and "MyTint" do not. ReadPrimitive copies the flag to each vertex.
    material.tint = mat.name.rfind("Tint", 0) == 0;
    const tg::TextureInfo& info = mat.pbrMetallicRoughness.baseColorTexture;
    // Untextured materials stop here with their name, colour and tint already set.
    if (info.index < 0) continue;
    const std::string where = "material '" + mat.name + "'";
    if (std::size_t(info.index) >= m.textures.size())
      Fail(where + ": texture " + std::to_string(info.index) + " does not exist");
    if (info.texCoord != 0) Fail(where + ": reads texture coordinates " + std::to_string(info.texCoord) + "; only set 0 is read");
    const int source = m.textures[std::size_t(info.index)].source;
    if (source < 0 || std::size_t(source) >= m.images.size())
      Fail(where + ": image " + std::to_string(source) + " does not exist");
    // The images are compared, not the textures, so two textures that name the same image are
    // accepted.
    if (picture >= 0 && source != picture) Fail(where + ": a second picture; a model's materials share one");
    picture = source;
    material.textured = true;
  }
  // Decoded once, after all materials agree on it, and not at all if none is textured.
  if (picture >= 0) ReadImage(m, picture, out.texture);
}

// Adds one entry to the joint list shared by the whole model and returns its number. Each skin
// adds all its joints and each node with an unskinned mesh adds one, and all of them count towards
// the limit.
int AddJoint(Model& out, int node, const glm::mat4& inverseBind) {
  if (out.joints.size() >= kMaxModelJoints) Fail("more than " + std::to_string(kMaxModelJoints) + " joints");
  out.joints.push_back({node, inverseBind});
  return int(out.joints.size() - 1);
}

// A skin's joints appended to the model's list; the number of its first.
int ReadSkin(const tg::Model& m, int skinIndex, Model& out, std::vector<int>& skinFirst) {
  if (skinIndex < 0 || std::size_t(skinIndex) >= m.skins.size()) Fail("skin " + std::to_string(skinIndex) + " does not exist");
  // A skin used by several meshes is added once; later calls return the number it already has. -1
  // marks a skin not yet added.
  if (skinFirst[std::size_t(skinIndex)] >= 0) return skinFirst[std::size_t(skinIndex)];
  const tg::Skin& skin = m.skins[std::size_t(skinIndex)];
  const std::string where = "skin " + std::to_string(skinIndex);
  if (skin.joints.empty()) Fail(where + " has no joints");
  std::vector<double> inverse;
  if (skin.inverseBindMatrices >= 0) {
    Read r = ReadAccessor(m, skin.inverseBindMatrices, (where + " inverse bind matrices").c_str(), {TINYGLTF_TYPE_MAT4});
    if (r.count != skin.joints.size()) Fail(where + ": inverse bind matrices do not match its joints");
    inverse = std::move(r.values);
  }
  const int first = int(out.joints.size());
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    const int node = skin.joints[j];
    if (node < 0 || std::size_t(node) >= m.nodes.size()) Fail(where + " names joint node " + std::to_string(node) + ", which does not exist");
    // Without inverse bind matrices in the file, each joint gets the identity.
    glm::mat4 ibm(1.0f);
    if (!inverse.empty())
      for (int k = 0; k < 16; ++k) glm::value_ptr(ibm)[k] = float(inverse[j * 16 + std::size_t(k)]);
    // Joints are appended in the skin's own order without gaps, so joint j of the skin becomes
    // first + j in the model. ReadPrimitive relies on this when it adds jointBase.
    AddJoint(out, node, ibm);
  }
  skinFirst[std::size_t(skinIndex)] = first;
  return first;
}

// Appends one primitive's vertices and indices to the model's shared lists. A skinned primitive
// keeps its positions as stored and takes up to four joints per vertex, numbered within its skin
// from jointBase on. An unskinned one is moved into model space by `rigid` and tied wholly to the
// single joint jointBase.
void ReadPrimitive(const tg::Model& m, const tg::Primitive& p, const std::string& where, bool skinned, int jointBase,
                   int jointCount, const glm::mat4& rigid, Model& out) {
  // A mode of -1, meaning none was set, counts as triangles.
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) Fail(where + ": only triangles are supported");
  const auto attr = [&](const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
  };
  if (attr("POSITION") < 0) Fail(where + ": has no positions");
  const Read pos = ReadAccessor(m, attr("POSITION"), (where + " positions").c_str(), {TINYGLTF_TYPE_VEC3});
  const std::size_t count = pos.count;
  if (count == 0) Fail(where + ": has no vertices");
  if (out.vertices.size() + count > kMaxModelVertices) Fail(where + ": more than " + std::to_string(kMaxModelVertices) + " vertices");
  // The vertex loop indexes every attribute with the same i, so an attribute with fewer elements
  // than there are positions would be read past its end.
  const auto same = [&](const Read& r, const char* name) {
    if (r.count != count) Fail(where + ": " + name + " count differs from the position count");
  };
  // An optional attribute that is absent keeps a count of 0, which is how the vertex loop tells.
  Read normals, colors, joints, weights;
  if (attr("NORMAL") >= 0) same(normals = ReadAccessor(m, attr("NORMAL"), (where + " normals").c_str(), {TINYGLTF_TYPE_VEC3}), "normal");
  if (attr("COLOR_0") >= 0)
    same(colors = ReadAccessor(m, attr("COLOR_0"), (where + " colours").c_str(), {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}), "colour");
  if (skinned) {
    if (attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0) Fail(where + ": a skinned mesh without joints or weights");
    same(joints = ReadAccessor(m, attr("JOINTS_0"), (where + " joints").c_str(), {TINYGLTF_TYPE_VEC4}), "joint");
    same(weights = ReadAccessor(m, attr("WEIGHTS_0"), (where + " weights").c_str(), {TINYGLTF_TYPE_VEC4}), "weight");
  }
  // A copy, left at ModelMaterial's defaults when the primitive names no material.
  ModelMaterial material;
  if (p.material >= 0) {
    if (std::size_t(p.material) >= out.materials.size()) Fail(where + ": material " + std::to_string(p.material) + " does not exist");
    material = out.materials[std::size_t(p.material)];
  }
  Read uvs;
  if (material.textured) {
    if (attr("TEXCOORD_0") < 0) Fail(where + ": a textured material without texture coordinates");
    same(uvs = ReadAccessor(m, attr("TEXCOORD_0"), (where + " texture coordinates").c_str(), {TINYGLTF_TYPE_VEC2}),
         "texture coordinate");
    const tg::Accessor& a = m.accessors[std::size_t(attr("TEXCOORD_0"))];
    // ReadAccessor turns integers into fractions only when they are marked normalised; a plain
    // byte of 255 would arrive as 255 instead of 1.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !a.normalized)
      Fail(where + ": texture coordinates must be floats or normalised integers");
  }
  // Where this primitive's vertices begin in the shared list. Its indices count from zero, so each
  // one is shifted by this below.
  const std::uint32_t first = std::uint32_t(out.vertices.size());
  // Normals need the inverse transpose to stay at right angles to their surface under uneven
  // scale. With x scaled by 2, the normal (1, 1, 0) becomes (0.5, 1, 0) before it is made unit
  // length again.
  const glm::mat3 rigidNormal = glm::transpose(glm::inverse(glm::mat3(rigid)));
  for (std::size_t i = 0; i < count; ++i) {
    ModelVertex v;
    const glm::vec3 position(pos.values[i * 3], pos.values[i * 3 + 1], pos.values[i * 3 + 2]);
    glm::vec3 normal(0, 1, 0);
    if (normals.count) normal = {normals.values[i * 3], normals.values[i * 3 + 1], normals.values[i * 3 + 2]};
    if (colors.count) {
      const std::size_t c = std::size_t(colors.components);
      v.color = glm::vec4(colors.values[i * c], colors.values[i * c + 1], colors.values[i * c + 2], c == 4 ? colors.values[i * c + 3] : 1.0);
    }
    // The material's colour is multiplied into the vertex here, so materials that differ only in
    // colour need no separate lookup later.
    v.color *= material.baseColor;
    v.tint = material.tint ? 1.0f : 0.0f;
    if (uvs.count) {
      v.uv = {uvs.values[i * 2], uvs.values[i * 2 + 1]};
      v.textured = 1;
    }
    if (skinned) {
      v.position = position;
      v.normal = normal;
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        const double joint = joints.values[i * 4 + std::size_t(k)];
        const float weight = float(weights.values[i * 4 + std::size_t(k)]);
        if (weight < 0) Fail(where + ": a negative joint weight");
        // All four slots are checked, even those with zero weight, because ComputeBounds looks up
        // a joint matrix for every slot.
        if (joint < 0 || joint >= jointCount) Fail(where + ": joint " + std::to_string(int(joint)) + " is outside its skin");
        // Joint numbers are kept in one byte per slot, so a model's joint list must not grow past
        // 256 entries or the numbers would wrap.
        v.joints[k] = std::uint8_t(jointBase + int(joint));
        v.weights[k] = weight;
        sum += weight;
      }
      if (sum <= 0) Fail(where + ": a vertex with no joint weight");
      // Makes the four weights add up to 1: 0.5, 0.25, 0, 0 has the sum 0.75 and becomes about
      // 0.667, 0.333, 0, 0. Weights that did not add up to 1 would scale the vertex towards or
      // away from the origin.
      v.weights /= sum;
    } else {
      // Placed by the node's rest matrix. The joint made for this node in ReadMeshes holds the
      // inverse of that same matrix, so the two cancel at rest and only later movement of the node
      // shows.
      v.position = glm::vec3(rigid * glm::vec4(position, 1.0f));
      v.normal = rigidNormal * normal;
      v.joints = glm::u8vec4(std::uint8_t(jointBase), 0, 0, 0);
      v.weights = {1, 0, 0, 0};
    }
    const float len = glm::length(v.normal);
    // A normal too short to give a direction becomes straight up, avoiding a division by nearly
    // zero.
    v.normal = len > 1e-6f ? v.normal / len : glm::vec3(0, 1, 0);
    out.vertices.push_back(v);
  }
  if (p.indices >= 0) {
    const Read idx = ReadAccessor(m, p.indices, (where + " indices").c_str(), {TINYGLTF_TYPE_SCALAR});
    // With signed and float types ruled out, no index can be negative or fractional, so the loop
    // below needs only the upper check.
    if (idx.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && idx.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        idx.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      Fail(where + ": indices must be unsigned integers");
    if (idx.count % 3 != 0) Fail(where + ": an index count that is not whole triangles");
    for (double i : idx.values) {
      if (i >= double(count)) Fail(where + ": index " + std::to_string(std::uint64_t(i)) + " is past its " + std::to_string(count) + " vertices");
      // Shifted into the shared vertex list: if 100 vertices came before this primitive, its index
      // 2 is stored as 102.
      out.indices.push_back(first + std::uint32_t(i));
    }
  } else {
    if (count % 3 != 0) Fail(where + ": a vertex count that is not whole triangles");
    // Without an index list the vertices are taken in order, three to a triangle.
    for (std::size_t i = 0; i < count; ++i) out.indices.push_back(first + std::uint32_t(i));
  }
}

// Goes through the nodes, not the file's mesh list: a mesh placed by two nodes is added twice,
// each copy with its own place, and a mesh no node uses is left out. ReadNodes must have filled
// nodeOrder and the rest transforms by now.
void ReadMeshes(const tg::Model& m, Model& out) {
  const std::vector<glm::mat4> world = RestWorld(out);
  std::vector<int> skinFirst(m.skins.size(), -1);
  for (int ni : out.nodeOrder) {
    const tg::Node& n = m.nodes[std::size_t(ni)];
    if (n.mesh < 0) continue;
    if (std::size_t(n.mesh) >= m.meshes.size()) Fail("node " + std::to_string(ni) + " names mesh " + std::to_string(n.mesh) + ", which does not exist");
    const tg::Mesh& mesh = m.meshes[std::size_t(n.mesh)];
    const bool skinned = n.skin >= 0;
    // An unskinned mesh has exactly one joint, its own node, shared by all its primitives.
    int jointBase = 0, jointCount = 1;
    glm::mat4 rigid(1.0f);
    if (skinned) {
      // For a skinned mesh the node's own matrix is left unused; its joints alone place it, as
      // glTF prescribes.
      jointBase = ReadSkin(m, n.skin, out, skinFirst);
      jointCount = int(m.skins[std::size_t(n.skin)].joints.size());
    } else {
      rigid = world[std::size_t(ni)];
      jointBase = AddJoint(out, ni, glm::inverse(rigid));
    }
    for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi)
      ReadPrimitive(m, mesh.primitives[pi], "mesh '" + mesh.name + "' primitive " + std::to_string(pi), skinned, jointBase,
                    jointCount, rigid, out);
  }
  if (out.indices.empty()) Fail("no triangles");
}

// Turns each animation into a clip of channels, each of which moves one property of one node. Key
// times and values are kept as read, apart from rotations being made unit length.
void ReadClips(const tg::Model& m, Model& out) {
  for (const tg::Animation& anim : m.animations) {
    ModelClip& clip = out.clips.emplace_back();
    clip.name = anim.name;
    const std::string where = "animation '" + anim.name + "'";
    for (const tg::AnimationChannel& ch : anim.channels) {
      ModelChannel channel;
      if (ch.target_path == "translation") channel.path = ModelChannel::Path::Translation;
      else if (ch.target_path == "rotation") channel.path = ModelChannel::Path::Rotation;
      else if (ch.target_path == "scale") channel.path = ModelChannel::Path::Scale;
      else continue;  // morph weights: this game's models have none
      if (ch.target_node < 0 || std::size_t(ch.target_node) >= out.nodes.size())
        Fail(where + ": targets node " + std::to_string(ch.target_node) + ", which does not exist");
      if (ch.sampler < 0 || std::size_t(ch.sampler) >= anim.samplers.size())
        Fail(where + ": sampler " + std::to_string(ch.sampler) + " does not exist");
      const tg::AnimationSampler& s = anim.samplers[std::size_t(ch.sampler)];
      channel.node = ch.target_node;
      // Any interpolation name other than the two listed counts as linear.
      channel.blend = s.interpolation == "STEP"          ? ModelChannel::Blend::Step
                      : s.interpolation == "CUBICSPLINE" ? ModelChannel::Blend::Cubic
                                                         : ModelChannel::Blend::Linear;
      // A cubic key stores three values: the tangent coming in, the value itself and the tangent
      // going out. Two cubic keys therefore need six values.
      const std::size_t perKey = channel.blend == ModelChannel::Blend::Cubic ? 3 : 1;
      const Read times = ReadAccessor(m, s.input, (where + " key times").c_str(), {TINYGLTF_TYPE_SCALAR});
      const bool rotation = channel.path == ModelChannel::Path::Rotation;
      const Read values = ReadAccessor(m, s.output, (where + " key values").c_str(),
                                       {rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3});
      if (times.count == 0 || times.count * perKey != values.count) Fail(where + ": key times and values do not match");
      for (std::size_t i = 0; i < times.count; ++i) {
        const float t = float(times.values[i]);
        // Equal neighbouring times are accepted, and the first key may come later than zero; only
        // negative or falling times are refused. Code that interpolates between two keys must
        // allow for a gap of zero.
        if (t < 0 || (i > 0 && t < channel.times.back())) Fail(where + ": key times must rise from zero");
        channel.times.push_back(t);
      }
      for (std::size_t i = 0; i < values.count; ++i) {
        const std::size_t c = std::size_t(values.components);
        glm::vec4 v(values.values[i * c], values.values[i * c + 1], values.values[i * c + 2], c == 4 ? values.values[i * c + 3] : 0.0);
        // With three values per key the middle one is the rotation, so of six values only numbers
        // 1 and 4 are normalised. Tangents are rates of change whose length matters, so they stay
        // as they are.
        const bool tangent = perKey == 3 && i % 3 != 1;
        if (rotation && !tangent) {
          const float len = glm::length(v);
          // A rotation too close to zero length becomes the identity, written x, y, z, w here.
          v = len > 1e-6f ? v / len : glm::vec4(0, 0, 0, 1);
        }
        channel.values.push_back(v);
      }
      // The clip lasts as long as its latest channel; back() is valid because a channel without
      // keys was refused above.
      clip.duration = std::max(clip.duration, channel.times.back());
      clip.channels.push_back(std::move(channel));
    }
  }
}

// glTF's axes are right-handed, the game's left-handed with the same up and forward: x turns
// round, and with it every triangle's winding, so faces keep facing out.
void MirrorX(Model& out) {
  // Mirroring is its own inverse, so a matrix M becomes flip * M * flip in the mirrored space.
  // Vertices, nodes, inverse bind matrices and clips must all be turned together, or the skeleton
  // would no longer fit the mesh.
  const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1));
  for (ModelVertex& v : out.vertices) {
    v.position.x = -v.position.x;
    v.normal.x = -v.normal.x;
  }
  // Swapping two corners reverses the winding: 0, 1, 2 becomes 0, 2, 1.
  for (std::size_t i = 0; i + 2 < out.indices.size(); i += 3) std::swap(out.indices[i + 1], out.indices[i + 2]);
  for (ModelNode& n : out.nodes) {
    n.translation.x = -n.translation.x;
    // Mirroring x keeps turns about the x axis and reverses those about y and z, so only y and z
    // change sign. Scale is the same on both sides and needs no change.
    n.rotation = glm::quat(n.rotation.w, n.rotation.x, -n.rotation.y, -n.rotation.z);
  }
  for (ModelJoint& j : out.joints) j.inverseBind = flip * j.inverseBind * flip;
  for (ModelClip& clip : out.clips)
    for (ModelChannel& ch : clip.channels)
      for (glm::vec4& v : ch.values) {
        // Cubic tangents change sign along with their values, since every entry in the list is
        // treated alike. Scale keys match neither branch and stay unchanged.
        if (ch.path == ModelChannel::Path::Translation) v.x = -v.x;
        else if (ch.path == ModelChannel::Path::Rotation) v = {v.x, -v.y, -v.z, v.w};
      }
}

// Measures the box around the mesh in its rest pose by skinning every vertex, as the stored
// positions of a skinned mesh need not be where its joints place it. It runs after MirrorX, so the
// box is in the game's axes.
void ComputeBounds(Model& out) {
  ModelPose pose;
  RestPose(out, pose);
  std::vector<glm::mat4> joints;
  JointMatrices(out, pose, joints);
  // Starting from an inside-out box lets the first vertex set both corners. There is at least one
  // vertex, as ReadMeshes refuses a model without triangles.
  out.boundsMin = glm::vec3(1e30f);
  out.boundsMax = glm::vec3(-1e30f);
  for (const ModelVertex& v : out.vertices) {
    glm::mat4 skin(0.0f);
    for (int k = 0; k < 4; ++k) skin += joints[v.joints[k]] * v.weights[k];
    const glm::vec3 p(skin * glm::vec4(v.position, 1.0f));
    out.boundsMin = glm::min(out.boundsMin, p);
    out.boundsMax = glm::max(out.boundsMax, p);
  }
}

}  // namespace

// An exact, case-sensitive match. The first clip wins if two share a name, and -1 means there is
// none.
int Model::FindClip(std::string_view name) const {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return int(i);
  return -1;
}

// `out` is replaced in every case: filled on success, and emptied again on any reported failure so
// that no half-read model is left in it. `error` may be null.
bool LoadModelBytes(std::span<const std::uint8_t> bytes, std::string_view name, Model& out, std::string* error) {
  out = Model{};
  out.file = std::string(name);
  const auto failed = [&](const std::string& what) {
    if (error) *error = "model " + std::string(name) + ": " + what;
    out = Model{};
    return false;
  };
  if (bytes.size() > kMaxModelFileBytes) return failed("larger than " + std::to_string(kMaxModelFileBytes) + " bytes");
  // The length is tested first, so memcmp has its four bytes to look at.
  if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) return failed("not a binary glTF file (.glb)");
  tg::TinyGLTF reader;
  // The reader hands pictures over before their buffer views are checked: they are decoded here,
  // after the checks, so its step only keeps the image's place.
  reader.SetImageLoader([](tg::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                           void*) { return true; },
                        nullptr);
  tg::Model parsed;
  std::string err, warn;
  bool ok = false;
  try {
    ok = reader.LoadBinaryFromMemory(&parsed, &err, &warn, bytes.data(), unsigned(bytes.size()));
  } catch (const std::exception& e) {
    // An exception thrown by the reader leaves ok false, so it ends in the same error path as an
    // ordinary refusal.
    err = e.what();
  }
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    return failed(err.empty() ? "the glTF reader refused it" : err);
  }
  try {
    // The order matters: meshes need the node order and rest transforms as well as the materials,
    // and clips check their targets against the nodes. Mirroring waits until everything is read in
    // glTF's axes, and the bounds are measured last.
    ReadNodes(parsed, out);
    ReadMaterials(parsed, out);
    ReadMeshes(parsed, out);
    ReadClips(parsed, out);
    MirrorX(out);
    ComputeBounds(out);
  } catch (const Failure& f) {
    return failed(f.what);
  }
  out.file = std::string(name);
  return true;
}

// Checks the size on disk before reading, so an oversized file is never pulled into memory.
// Failures found here leave `out` as it was, while those found by LoadModelBytes empty it.
bool LoadModelFile(const std::filesystem::path& path, Model& out, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    if (error) *error = "model " + path.string() + ": cannot be read (" + ec.message() + ")";
    return false;
  }
  if (size > kMaxModelFileBytes) {
    if (error) *error = "model " + path.string() + ": larger than " + std::to_string(kMaxModelFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without having reached its end, and
  // is reported here instead of as an empty model.
  if (!in && !in.eof()) {
    if (error) *error = "model " + path.string() + ": cannot be read";
    return false;
  }
  return LoadModelBytes(bytes, path.string(), out, error);
}

}  // namespace eng
