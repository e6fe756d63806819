// Model files: a small skinned .glb made here loads into vertices, joints and a clip that moves
// them; damaged files (accessors past their buffers, indices past their vertices, joints past
// their skin, loops in the node tree, not a .glb at all) are refused with the file's name and
// what is wrong, never a bad read; the library logs a failure once and answers none.
#include <engine/log.h>
#include <engine/model.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using nlohmann::json;

// A PNG of `width`×`height` pixels, the first red and the rest blue.
std::vector<std::uint8_t> Png(int width, int height) {
  // Every byte starts at 0, so the loop only has to set blue and alpha. A 2×2 picture comes out as
  // 255,0,0,255 and then three times 0,0,255,255.
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 0);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i + 2] = 255;
    rgba[i + 3] = 255;
  }
  // The loop made this pixel blue as well, so blue has to be cleared here or it would turn
  // magenta.
  rgba[0] = 255;
  rgba[2] = 0;
  std::vector<std::uint8_t> png;
  // The writer hands over its output through this callback, possibly in several pieces, so each
  // call appends to `png` instead of replacing it.
  stbi_write_png_to_func([](void* out, void* data, int size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(out)->insert(static_cast<std::vector<std::uint8_t>*>(out)->end(), bytes, bytes + size);
  }, &png, width, height, 4, rgba.data(), width * 4);
  return png;
}

// A triangle skinned to two joints (node 0 the root, node 1 its child), drawn by node 2, and a
// clip "Walk" that turns joint 1 a quarter round the z axis in one second. Its material reads a
// 2×2 picture (bufferView 9) through texture coordinates.
struct Fixture {
  // Stays an open tree until Glb() writes it out, so a test can break any field after
  // construction.
  json gltf;
  // The one buffer that all views point into. Tests reach single bytes of it through a view's
  // byteOffset.
  std::vector<std::uint8_t> bin;

  // Copies the values to the end of `bin`, records a view over them and returns its index. The
  // padding before each view keeps floats on 4-byte boundaries: the three 16-bit indices end at
  // byte 138, so the matrices after them start at 140.
  template <class T>
  int AddView(const std::vector<T>& values) {
    while (bin.size() % 4) bin.push_back(0);
    // Taken after the padding, so the view starts at its first value and the filler belongs to no
    // view.
    const std::size_t offset = bin.size();
    bin.resize(offset + values.size() * sizeof(T));
    std::memcpy(bin.data() + offset, values.data(), values.size() * sizeof(T));
    gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", values.size() * sizeof(T)}});
    return int(gltf["bufferViews"].size() - 1);
  }
  // `count` is in elements, not in single numbers: nine floats read as VEC3 are 3.
  int AddAccessor(int view, int componentType, std::size_t count, const char* type) {
    gltf["accessors"].push_back({{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
    return int(gltf["accessors"].size() - 1);
  }

  // The order of the calls fixes the numbers the damage cases use. Each accessor is made right
  // after its own view, so both get the same index: 0 positions, 1 normals, 2 joints, 3 weights, 4
  // indices, 5 inverse binds, 6 key times, 7 rotations, 8 texture coordinates. A new view put in
  // between would shift them all.
  Fixture() {
    gltf["asset"] = {{"version", "2.0"}};
    const int pos = AddAccessor(AddView<float>({0, 0, 0, 1, 0, 0, 0, 2, 0}), 5126, 3, "VEC3");
    const int nrm = AddAccessor(AddView<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}), 5126, 3, "VEC3");
    // Four joint numbers per vertex. Only the last vertex, at (0, 2, 0), names joint 1, so it
    // alone moves when the clip plays.
    const int jnt = AddAccessor(AddView<std::uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}), 5121, 3, "VEC4");
    // The full weight lies on the first of the four joints, so each vertex follows exactly one
    // joint and its posed place can be worked out by hand.
    const int wgt = AddAccessor(AddView<float>({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}), 5126, 3, "VEC4");
    const int idx = AddAccessor(AddView<std::uint16_t>({0, 1, 2}), 5123, 3, "SCALAR");
    // Joint 1 stands at y 1: its inverse bind moves it back to the origin.
    const int ibm = AddAccessor(AddView<float>({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,  //
                                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}),
                                5126, 2, "MAT4");
    const int times = AddAccessor(AddView<float>({0, 1}), 5126, 2, "SCALAR");
    // The sine and cosine of 45 degrees: the quaternion (0, 0, s, s), with w last, is a turn of 90
    // degrees about z.
    const float s = std::sqrt(0.5f);
    const int turns = AddAccessor(AddView<float>({0, 0, 0, 1, 0, 0, s, s}), 5126, 2, "VEC4");
    const int uv = AddAccessor(AddView<float>({0, 0, 1, 0, 0.25f, 1}), 5126, 3, "VEC2");
    // An image points straight at its view, without an accessor, so this takes view 9 while the
    // accessors end at 8.
    gltf["images"] = {{{"bufferView", AddView(Png(2, 2))}, {"mimeType", "image/png"}}};
    gltf["textures"] = {{{"source", 0}}};
    gltf["materials"] = {{{"name", "TintShirt"},
                          {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.25, 1}}, {"baseColorTexture", {{"index", 0}}}}}}};
    gltf["meshes"] = {{{"name", "body"},
                       {"primitives",
                        {{{"attributes",
                           {{"POSITION", pos}, {"NORMAL", nrm}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}, {"TEXCOORD_0", uv}}},
                          {"indices", idx},
                          {"material", 0}}}}}};
    // The arm's rest place, y 1, is the inverse of its bind matrix. The two cancel at rest and
    // leave the vertices where the file puts them.
    gltf["nodes"] = {{{"name", "root"}, {"children", {1}}},
                     {{"name", "arm"}, {"translation", {0, 1, 0}}},
                     {{"name", "figure"}, {"mesh", 0}, {"skin", 0}}};
    gltf["skins"] = {{{"joints", {0, 1}}, {"inverseBindMatrices", ibm}}};
    json sampler = {{"input", times}, {"output", turns}, {"interpolation", "LINEAR"}};
    json channel = {{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}};
    // The arrays are spelled out because braces around a single json value can copy that value
    // instead of wrapping it in an array.
    gltf["animations"] = json::array({{{"name", "Walk"}, {"samplers", json::array({sampler})}, {"channels", json::array({channel})}}});
    // Lists only the roots; node 1 is reached through node 0.
    gltf["scenes"] = {{{"nodes", {0, 2}}}};
  }

  // Packs the tree and the buffer into one .glb: header, JSON chunk, binary chunk. It works on
  // copies and takes all lengths from the present state, so damage done beforehand, even an added
  // view, ends up in a well-formed container and the fault stays the one the test made.
  std::vector<std::uint8_t> Glb() const {
    json g = gltf;
    std::vector<std::uint8_t> body = bin;
    while (body.size() % 4) body.push_back(0);
    // The length before padding; the binary chunk's own length below includes up to three filler
    // bytes.
    g["buffers"] = {{{"byteLength", bin.size()}}};
    std::string text = g.dump();
    while (text.size() % 4) text.push_back(' ');
    // The 12-byte file header followed by the JSON chunk's length and type, 20 bytes together. The
    // third word is the size of the whole file and must equal the size of `out` below.
    const std::uint32_t words[] = {0x46546C67, 2, std::uint32_t(12 + 8 + text.size() + 8 + body.size()),
                                   std::uint32_t(text.size()), 0x4E4F534A};
    const std::uint32_t binHead[] = {std::uint32_t(body.size()), 0x004E4942};
    std::vector<std::uint8_t> out(sizeof words + text.size() + sizeof binHead + body.size());
    std::uint8_t* p = out.data();
    std::memcpy(p, words, sizeof words);
    // `p` advances inside the call, so each copy starts where the one before it ended.
    std::memcpy(p += sizeof words, text.data(), text.size());
    std::memcpy(p += text.size(), binHead, sizeof binHead);
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!body.empty()) std::memcpy(p + sizeof binHead, body.data(), body.size());
    return out;
  }
};

// Skins one vertex on the CPU: the joint matrices are summed by weight and applied to the
// position. The weights must add up to 1, or the dropped w would no longer be 1. All four joint
// numbers are looked up, even those with weight 0, so each has to be a valid index.
glm::vec3 Posed(const std::vector<glm::mat4>& joints, const eng::ModelVertex& v) {
  glm::mat4 skin(0.0f);
  for (int k = 0; k < 4; ++k) skin += joints[v.joints[k]] * v.weights[k];
  return glm::vec3(skin * glm::vec4(v.position, 1.0f));
}

TEST(Model, ASkinnedFileLoadsAndItsClipMovesTheJointsVertices) {
  const Fixture f;
  eng::Model model;
  std::string error;
  ASSERT_TRUE(eng::LoadModelBytes(f.Glb(), "tiny.glb", model, &error)) << error;
  ASSERT_EQ(model.vertices.size(), 3u);
  ASSERT_EQ(model.indices.size(), 3u);
  ASSERT_EQ(model.joints.size(), 2u);
  EXPECT_EQ(model.vertices[2].joints[0], 1);
  // The material's colour multiplies the (white) vertex colour; its name makes it take a tint.
  EXPECT_FLOAT_EQ(model.vertices[0].color.g, 0.5f);
  EXPECT_EQ(model.vertices[0].tint, 1.0f);
  // Its picture, decoded from the file, and where each vertex reads it.
  ASSERT_EQ(model.texture.width, 2);
  ASSERT_EQ(model.texture.height, 2);
  // 2 × 2 pixels of 4 bytes.
  ASSERT_EQ(model.texture.rgba.size(), 16u);
  EXPECT_EQ(model.texture.rgba[0], 255);   // the first pixel red
  EXPECT_EQ(model.texture.rgba[6], 255);   // the second blue
  EXPECT_EQ(model.texture.rgba[4], 0);
  EXPECT_EQ(model.vertices[2].uv, glm::vec2(0.25f, 1));
  EXPECT_EQ(model.vertices[0].textured, 1.0f);
  // In the game's left-handed axes: x turned round, and the winding with it.
  EXPECT_FLOAT_EQ(model.boundsMin.x, -1.0f);
  // The file lists 0, 1, 2. Mirroring x turns the triangle's face round, so the last two indices
  // swap to 0, 2, 1.
  EXPECT_EQ(model.indices[1], 2u);
  EXPECT_FLOAT_EQ(model.boundsMax.y, 2.0f);
  // Stops the test if the clip is not first, since the samples below ask for clip 0 by number.
  ASSERT_EQ(model.FindClip("Walk"), 0);
  EXPECT_EQ(model.FindClip("Run"), -1);
  EXPECT_FLOAT_EQ(model.clips[0].duration, 1.0f);

  eng::ModelPose pose;
  std::vector<glm::mat4> joints;
  eng::SampleClip(model, 0, 0.0f, true, pose);
  eng::JointMatrices(model, pose, joints);
  const glm::vec3 rest = Posed(joints, model.vertices[2]);
  // The inverse bind takes (0, 2) to (0, 1) and the joint's place at y 1 brings it back to (0, 2).
  EXPECT_NEAR(rest.y, 2.0f, 1e-5f);
  // At the clip's end joint 1 has turned 90 degrees about z round y 1: (0,2) goes to (-1,1),
  // mirrored (1,1).
  joints.clear();
  // Not looping, so that 1.0 s means the last key and cannot wrap round to the first.
  eng::SampleClip(model, 0, 1.0f, false, pose);
  eng::JointMatrices(model, pose, joints);
  const glm::vec3 turned = Posed(joints, model.vertices[2]);
  EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
  // Vertices on joint 0 do not move.
  EXPECT_NEAR(Posed(joints, model.vertices[1]).x, -1.0f, 1e-6f);
  // Looping wraps 1.5 s to 0.5 s; half a blend of rest and the end is the same eighth turn.
  eng::ModelPose half, rest0, end, blend;
  eng::SampleClip(model, 0, 1.5f, true, half);
  eng::SampleClip(model, 0, 0.0f, false, rest0);
  eng::SampleClip(model, 0, 1.0f, false, end);
  eng::BlendPoses(rest0, end, 0.5f, blend);
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(half.rotation[1], blend.rotation[1])), 1.0f, 1e-5f);
  // Guards the check above, which would also pass if nothing had turned. An eighth turn against
  // rest gives cos 22.5°, about 0.924.
  EXPECT_LT(std::abs(glm::dot(half.rotation[1], rest0.rotation[1])), 0.99f);
}

TEST(Model, DamagedFilesAreRefusedWithTheFileAndTheFault) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*damage)(Fixture&);
    // A part of the expected message. An empty string is found in any text, so such a case checks
    // only the refusal and the file's name.
    const char* says;
  };
  // The indices refer to the order in Fixture's constructor. Each case changes just enough to trip
  // one check: four positions need 48 bytes where view 0 has 36, and four texture coordinates need
  // 32 where view 8 has 24. Three byte pairs do fit into view 8, so that case can only fail on the
  // component type.
  const Case cases[] = {
      {"accessor past its view", [](Fixture& f) { f.gltf["accessors"][0]["count"] = 4; }, "runs past the end of its buffer view"},
      {"accessor offset past its view", [](Fixture& f) { f.gltf["accessors"][0]["byteOffset"] = 400; }, "runs past"},
      {"view past its buffer", [](Fixture& f) { f.gltf["bufferViews"][0]["byteLength"] = 4000; }, ""},
      {"missing accessor", [](Fixture& f) { f.gltf["meshes"][0]["primitives"][0]["indices"] = 99; }, "accessor"},
      {"index past the vertices", [](Fixture& f) { f.bin[f.gltf["bufferViews"][4]["byteOffset"].get<std::size_t>()] = 7; }, "index 7 is past"},
      {"joint past its skin", [](Fixture& f) { f.bin[f.gltf["bufferViews"][2]["byteOffset"].get<std::size_t>()] = 5; }, "outside its skin"},
      {"positions as scalars", [](Fixture& f) { f.gltf["accessors"][0]["type"] = "SCALAR"; }, "unexpected element type"},
      {"node tree loop", [](Fixture& f) { f.gltf["nodes"][1]["children"] = {0}; }, "loop"},
      {"two parents", [](Fixture& f) { f.gltf["nodes"][2]["children"] = {1}; }, "more than one parent"},
      {"missing mesh", [](Fixture& f) { f.gltf["nodes"][2]["mesh"] = 3; }, "mesh 3"},
      {"points, not triangles", [](Fixture& f) { f.gltf["meshes"][0]["primitives"][0]["mode"] = 0; }, "only triangles"},
      {"animation on a missing node", [](Fixture& f) { f.gltf["animations"][0]["channels"][0]["target"]["node"] = 9; }, "node 9"},
      {"falling key times", [](Fixture& f) {
         // Overwrites the first key time, 0, with a float larger than the second key's 1.
         std::memcpy(f.bin.data() + f.gltf["bufferViews"][6]["byteOffset"].get<std::size_t>(), "\0\0\0\x40", 4);
       }, "must rise"},
      {"a skin without joints", [](Fixture& f) { f.gltf["skins"][0]["joints"] = json::array(); }, ""},
      {"texture coordinates past their view", [](Fixture& f) { f.gltf["accessors"][8]["count"] = 4; }, "texture coordinates (accessor 8): runs past"},
      {"texture coordinates as scalars", [](Fixture& f) { f.gltf["accessors"][8]["type"] = "SCALAR"; }, "texture coordinates (accessor 8): unexpected element type"},
      {"texture coordinates as plain integers", [](Fixture& f) { f.gltf["accessors"][8]["componentType"] = 5121; }, "floats or normalised integers"},
      {"a picture without texture coordinates",
       [](Fixture& f) { f.gltf["meshes"][0]["primitives"][0]["attributes"].erase("TEXCOORD_0"); }, "without texture coordinates"},
      {"a second set of texture coordinates",
       [](Fixture& f) { f.gltf["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["texCoord"] = 1; }, "only set 0"},
      {"missing texture", [](Fixture& f) { f.gltf["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"]["index"] = 3; }, "texture 3 does not exist"},
      {"missing image", [](Fixture& f) { f.gltf["textures"][0]["source"] = 5; }, "image 5 does not exist"},
      {"image past its buffer", [](Fixture& f) { f.gltf["bufferViews"][9]["byteLength"] = 4000; }, "image 0: its buffer view runs past"},
      {"image that is not a PNG", [](Fixture& f) { f.bin[f.gltf["bufferViews"][9]["byteOffset"].get<std::size_t>() + 1] = 'X'; }, "image 0 does not decode"},
      {"image larger than 1024x1024", [](Fixture& f) {
         // One pixel too wide but only one high, so the limit has to hold for each side and not
         // for the number of pixels.
         const std::vector<std::uint8_t> big = Png(1025, 1);
         f.gltf["images"][0]["bufferView"] = f.AddView(big);
       }, "image 0 is 1025x1 pixels, more than 1024x1024"},
      {"a second picture", [](Fixture& f) {
         // The new material, texture and image all exist, so no missing-index check can fire
         // first. Image 1 shares image 0's bytes and is still expected to count as a second
         // picture.
         f.gltf["materials"].push_back({{"name", "Label"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}});
         f.gltf["textures"].push_back({{"source", 1}});
         f.gltf["images"].push_back(f.gltf["images"][0]);
         f.gltf["meshes"][0]["primitives"].push_back(f.gltf["meshes"][0]["primitives"][0]);
         f.gltf["meshes"][0]["primitives"][1]["material"] = 1;
       }, "a second picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case, so that damage does not add up.
    Fixture f;
    c.damage(f);
    eng::Model model;
    std::string error;
    EXPECT_FALSE(eng::LoadModelBytes(f.Glb(), "broken.glb", model, &error));
    EXPECT_NE(error.find("model broken.glb: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // Nothing read before the fault was found may stay behind in the model.
    EXPECT_TRUE(model.vertices.empty());
  }
}

TEST(Model, NotAModelFileAtAll) {
  // Readable JSON, but without the binary header a .glb starts with.
  const std::vector<std::uint8_t> text = {'{', '}', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::vector<std::uint8_t> cut = Fixture().Glb();
  // The header survives but now promises about twice the bytes that are there.
  cut.resize(cut.size() / 2);
  for (const auto& bytes : {text, cut, std::vector<std::uint8_t>{}}) {
    eng::Model model;
    std::string error;
    EXPECT_FALSE(eng::LoadModelBytes(bytes, "x.glb", model, &error));
    // Searching backwards from position 0 can match only at the start, so the message has to begin
    // with the file's name.
    EXPECT_EQ(error.rfind("model x.glb: ", 0), 0u) << error;
  }
}

TEST(Model, TheLibraryReadsOnceAndLogsAFailureOnce) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("model_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "models");
  {
    const auto bytes = Fixture().Glb();
    std::ofstream(dir / "models/ok.glb", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Opens with the same four letters as a real .glb, so these alone must not be enough to pass.
    std::ofstream(dir / "models/bad.glb", std::ios::binary) << "glTF and then nothing that makes sense";
  }
  eng::ModelLibrary library;
  library.SetRoot(dir);
  // Has to be in place before the first Get, or the warning it should count would be missed.
  eng::LogCapture capture;
  const auto ok = library.Get("models/ok.glb");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(library.Get("models/ok.glb"), ok);
  EXPECT_EQ(library.Get("models/bad.glb"), nullptr);
  // The second request must give the same answer without a second log line, which is counted
  // below.
  EXPECT_EQ(library.Get("models/bad.glb"), nullptr);
  EXPECT_EQ(library.Get("models/none.glb"), nullptr);
  EXPECT_NE(library.ErrorOf("models/none.glb").find("none.glb: cannot be read"), std::string::npos);
  int warnings = 0;
  // Counts only lines that name bad.glb, so whatever is logged about none.glb does not matter.
  for (const eng::LogLine& line : capture.TakeLines())
    if (line.text.find("bad.glb") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
