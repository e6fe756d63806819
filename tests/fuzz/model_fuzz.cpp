// A model file of arbitrary bytes: reading it ends in a model or in an error naming the file, a
// model that loads holds a picture of the size it says, within the cap, and can be posed by any
// of its clips without reading outside its arrays.
#include <engine/log.h>
#include <engine/model.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::Log::SetConsoleEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eng::Model model;
  std::string error;
  if (!eng::LoadModelBytes(std::span(data, size), "fuzz.glb", model, &error)) {
    if (error.rfind("model fuzz.glb: ", 0) != 0) __builtin_trap();
    return 0;
  }
  for (const eng::ModelVertex& v : model.vertices)
    for (int k = 0; k < 4; ++k)
      if (v.joints[k] >= model.joints.size()) __builtin_trap();
  for (std::uint32_t i : model.indices)
    if (i >= model.vertices.size()) __builtin_trap();
  const eng::ModelImage& picture = model.texture;
  if (picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4 ||
      picture.width > eng::kMaxModelImageSide || picture.height > eng::kMaxModelImageSide)
    __builtin_trap();
  eng::ModelPose pose;
  std::vector<glm::mat4> joints;
  for (int c = -1; c <= int(model.clips.size()); ++c) {
    eng::SampleClip(model, c, 0.37f, true, pose);
    joints.clear();
    eng::JointMatrices(model, pose, joints);
    if (joints.size() != model.joints.size()) __builtin_trap();
  }
  return 0;
}
