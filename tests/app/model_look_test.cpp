// Models in the game: every shipped model loads, the people have their four clips and their
// joints move along the walk; every model the data names exists and every person and fixture
// has one; a damaged or missing model file is reported by name and its object keeps its
// primitive look (a trolley's handle too, which hides beside the trolley's model); and on screen a walking
// customer and a carrying shopkeeper are drawn posed by the GPU (the picture changes with the
// clip's time and with the carry). The shopkeeper's outfits (its white apron the first) move on
// the body's joints, the jackets hide its torso, and its hat rides the head joint; customers'
// hats ride their own bodies' heads; an outfit or hat whose skeleton does not fit is reported
// and keeps its primitive look. SHOPGAME_CLOSEUP_DIR=DIR keeps the close-ups as PNGs.
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/model.h>
#include <engine/prefs.h>
#include <engine/visual.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app_test_support.h"
#include "custom/Customise.h"
#include "render/png_writer.h"
#include "render/window.h"
#include "runtime/game_runtime.h"
#include "window/scene_render.h"

namespace app {
namespace {

namespace fs = std::filesystem;
const fs::path kData = SHOPGAME_DATA_DIR;

const char* const kPeople[] = {"shopkeeper", "helper", "farmer", "cashier",
                               "customer_a", "customer_b", "customer_c", "customer_d"};
// The furniture the stores and their people are built from.
const char* const kFixtures[] = {"machine",     "shelf",     "input_shelf", "desk",           "till",
                                 "trolley",     "door_frame", "fridge",     "fridge_shelves", "fridge_door",
                                 "trash_bin",   "trash_lid",  "package_box", "package_lid"};

float Distance(const glm::mat4& a, const glm::mat4& b) {
  float d = 0;
  for (int c = 0; c < 4; ++c) d = std::max(d, glm::length(a[c] - b[c]));
  return d;
}


/// How many joints stand more than `by` apart between the start and the middle of clip `clip`.
int JointsMovedByMidClip(const eng::Model& model, int clip, bool loop, float by) {
  eng::ModelPose start, middle;
  std::vector<glm::mat4> js, jm;
  eng::SampleClip(model, clip, 0.0f, loop, start);
  eng::SampleClip(model, clip, model.clips[std::size_t(clip)].duration / 2, loop, middle);
  eng::JointMatrices(model, start, js);
  eng::JointMatrices(model, middle, jm);
  int moved = 0;
  for (std::size_t j = 0; j < js.size(); ++j) moved += Distance(js[j], jm[j]) > by;
  return moved;
}

TEST(ShippedModels, EveryFileLoadsAndThePeopleWalkOnTheirJoints) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kData / "models")) {
    SCOPED_TRACE(entry.path().filename().string());
    eng::Model model;
    std::string error;
    ASSERT_TRUE(eng::LoadModelFile(entry.path(), model, &error)) << error;
    EXPECT_FALSE(model.indices.empty());
    ++files;
  }
  EXPECT_GE(files, 8 + 17 + 14);  // the people, the goods, the coin and the note, the fixtures
  for (const char* person : kPeople) {
    SCOPED_TRACE(person);
    eng::Model model;
    std::string error;
    ASSERT_TRUE(eng::LoadModelFile(kData / "models" / (std::string(person) + ".glb"), model, &error)) << error;
    for (const char* clip : {"Idle", "Walk", "CarryIdle", "CarryWalk"}) EXPECT_GE(model.FindClip(clip), 0) << clip;
    EXPECT_GE(model.joints.size(), 7u);
    // About two metres tall, feet on the ground, facing forward (+z: the nose is the front).
    EXPECT_NEAR(model.boundsMin.y, 0.0f, 0.02f);
    EXPECT_GT(model.boundsMax.y, 1.9f);
    EXPECT_LT(model.boundsMax.y, 2.3f);
    const int walk = model.FindClip("Walk");
    ASSERT_GE(walk, 0);
    EXPECT_GE(JointsMovedByMidClip(model, walk, true, 0.2f), 4) << "legs and arms swing between two frames of the walk";
  }
  // The converter machine's wheel turns in its "Play" clip.
  eng::Model machine;
  std::string error;
  ASSERT_TRUE(eng::LoadModelFile(kData / "models/machine.glb", machine, &error)) << error;
  const int play = machine.FindClip("Play");
  ASSERT_GE(play, 0);
  EXPECT_EQ(JointsMovedByMidClip(machine, play, false, 0.5f), 1) << "the wheel alone turns";
}

// Every model file the scenes and templates name ("model" fields and the hats' list); every
// person, fixture and shipped file is named somewhere.
void CollectModels(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_string()) {
    // "model" fields and lists of models (the hats) alike.
    const std::string text = j.get<std::string>();
    if (text.size() > 4 && text.ends_with(".glb")) out.insert(text);
  } else if (j.is_object()) {
    for (const auto& [key, value] : j.items()) CollectModels(value, out);
  } else if (j.is_array()) {
    for (const auto& value : j) CollectModels(value, out);
  }
}

TEST(ShippedModels, EveryModelTheDataNamesLoadsAndEveryPersonHasOne) {
  std::set<std::string> named;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& entry : fs::directory_iterator(kData / folder)) {
      std::ifstream in(entry.path());
      CollectModels(nlohmann::json::parse(in), named);
    }
  for (const char* person : kPeople)
    EXPECT_TRUE(named.count("models/" + std::string(person) + ".glb")) << person << " is not used";
  for (const char* fixture : kFixtures)
    EXPECT_TRUE(named.count("models/" + std::string(fixture) + ".glb")) << fixture << " is not used";
  for (const auto& entry : fs::directory_iterator(kData / "models"))
    EXPECT_TRUE(named.count("models/" + entry.path().filename().string())) << entry.path().filename() << " is not used";
  eng::ModelLibrary library;
  library.SetRoot(kData);
  for (const std::string& path : named) EXPECT_NE(library.Get(path), nullptr) << path << ": " << library.ErrorOf(path);
}

// A copy of the data folder, removed afterwards.
struct DataCopy {
  fs::path dir = fs::temp_directory_path() / ("shopgame-models-" + std::to_string(::getpid()));
  DataCopy() {
    fs::remove_all(dir);
    fs::copy(kData, dir, fs::copy_options::recursive);
  }
  ~DataCopy() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Draws only `shown` and what sits in the same root into a render list: the other roots are
// hidden meanwhile.
fe::RenderList ListOf(eng::Engine& engine, eng::GameObject& shown) {
  eng::GameObject* top = &shown;
  while (top->transform().Parent()) top = &top->transform().Parent()->gameObject();
  eng::GameObject& root = *top;
  std::vector<eng::GameObject*> hidden;
  for (eng::GameObject* go : engine.Objects())
    if (!go->transform().Parent() && go != &root && go->ActiveSelf()) hidden.push_back(go);
  for (eng::GameObject* go : hidden) go->SetActive(false);
  fe::RenderList list;
  FillRenderList(engine, list);
  for (eng::GameObject* go : hidden) go->SetActive(true);
  return list;
}

TEST(ModelFallback, ADamagedOrMissingFileIsNamedAndTheObjectKeepsItsPrimitiveLook) {
  DataCopy data;
  std::ofstream(data.dir / "models/customer_a.glb", std::ios::binary | std::ios::trunc) << "glTF, but cut short";
  fs::remove(data.dir / "models/apple.glb");
  fs::remove(data.dir / "models/trolley.glb");
  for (const char* hat : {"hat_cap.glb", "hat_tophat.glb", "hat_beanie.glb"}) fs::remove(data.dir / "models" / hat);
  Options options;
  options.headless = true;
  options.seed = 1;
  options.dataDir = data.dir;
  std::string error;
  eng::LogCapture log;
  auto runtime = GameRuntime::Create(options, &error);
  ASSERT_NE(runtime, nullptr) << error;
  eng::Engine& engine = runtime->engine();
  struct Case {
    const char* templ;
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"customer_store1", "customer_a.glb", "not a binary glTF"},
                        Case{"food_apple_store1", "apple.glb", "cannot be read"}}) {
    SCOPED_TRACE(c.templ);
    eng::GameObject* root = engine.Instantiate(c.templ, glm::vec3(40, 0, 40), glm::quat(1, 0, 0, 0));
    ASSERT_NE(root, nullptr);
    const fe::RenderList list = ListOf(engine, *root);
    EXPECT_TRUE(list.models.empty());
    EXPECT_GE(list.items.size(), 3u) << "the primitive look with its parts";
    EXPECT_TRUE(log.ContainsFragment(eng::LogLevel::Warning, (data.dir / "models" / c.file).string() + ": " + c.says));
  }
  // The head a figure model draws itself is there again with the fallback look, and hidden
  // beside a model that loaded (another section's customer).
  for (const char* templ : {"customer_store1", "customer_store2"}) {
    SCOPED_TRACE(templ);
    const bool loads = templ == std::string("customer_store2");
    eng::GameObject* customer = engine.Instantiate(templ, glm::vec3(40, 0, 40), glm::quat(1, 0, 0, 0));
    ASSERT_NE(customer, nullptr);
    const fe::RenderList list = ListOf(engine, *customer);
    EXPECT_EQ(list.models.size(), loads ? 1u : 0u);
    const glm::vec3 head = customer->transform().Find("Head")->Position();
    const glm::vec3 handle = customer->transform().Find("Trolly")->Find("Handle")->Position();
    const glm::vec3 hat = customer->transform().Find("Hat")->Position();
    bool headDrawn = false, handleDrawn = false, hatDrawn = false;
    for (const fe::DrawItem& item : list.items) {  // breathing moves it a little
      headDrawn |= item.shape == fe::Primitive::Sphere && glm::length(glm::vec3(item.model[3]) - head) < 0.1f;
      handleDrawn |= item.shape == fe::Primitive::Box && glm::length(glm::vec3(item.model[3]) - handle) < 0.01f;
      hatDrawn |= glm::length(glm::vec3(item.model[3]) - hat) < 0.4f;
    }
    EXPECT_EQ(headDrawn, !loads);
    EXPECT_TRUE(handleDrawn) << "the trolley's model is missing: its handle is drawn as the basket's is";
    EXPECT_TRUE(hatDrawn) << "the hat models are missing: the hat's shape is drawn, on either body";
  }
}

// ---- the shopkeeper's clothes ------------------------------------------------------------------

// The files the customise panel's items wear, by index (outfit 0: the store's white apron; hat 0:
// none).
const char* const kOutfitFiles[] = {"models/outfit_store_apron.glb", "models/outfit_apron.glb", "models/outfit_chef.glb",
                                    "models/outfit_suit.glb", "models/outfit_sporty.glb"};
const char* const kHatFiles[] = {"", "models/hat_cap.glb", "models/hat_tophat.glb", "models/hat_beanie.glb",
                                 "models/hat_crown.glb"};

// The drawn model made from `file`, or null: a mesh is known by its index and vertex counts.
const fe::ModelItem* ItemOf(const fe::RenderList& list, eng::Engine& engine, const std::string& file) {
  const auto model = engine.services().Get<eng::ModelLibrary>().Get(file);
  if (!model) return nullptr;
  for (const fe::ModelItem& item : list.models)
    if (item.mesh->indices.size() == model->indices.size() && item.mesh->vertices.size() == model->vertices.size())
      return &item;
  return nullptr;
}

std::vector<glm::mat4> JointsOf(const fe::RenderList& list, const fe::ModelItem& item) {
  return {list.joints.begin() + item.firstJoint, list.joints.begin() + item.firstJoint + item.jointCount};
}

// The shipped Game scene, its shopkeeper and the two clothes managers on it.
struct ShopkeeperScene {
  explicit ShopkeeperScene(std::unique_ptr<GameRuntime> rt, const char* sceneName = "Game") : runtime(std::move(rt)) {
    if (!runtime) return;
    eng::Engine& engine = runtime->engine();
    engine.LoadScene(sceneName);
    runtime->Frame(GameRuntime::kFrameSeconds);
    player = engine.FindIncludingInactive("Player");
    if (!player) return;
    clothes = player->GetComponent<game::ClothingManager>();
    hats = player->GetComponent<game::Hats_Manager>();
    anim = player->GetComponent<eng::Animator>();
  }
  eng::Engine& engine() { return runtime->engine(); }
  // The shopkeeper walking on the spot: drawn after `seconds` more of the game.
  fe::RenderList WalkingAfter(double seconds) {
    const glm::vec3 spot = player->transform().Position();
    if (seconds > 0) runtime->Advance(seconds);
    player->transform().SetPosition(spot);
    anim->SetBool("Run", true);
    anim->SetBool("Carry", false);
    return ListOf(engine(), *player);
  }
  std::unique_ptr<GameRuntime> runtime;
  eng::GameObject* player = nullptr;
  game::ClothingManager* clothes = nullptr;
  game::Hats_Manager* hats = nullptr;
  eng::Animator* anim = nullptr;
};

std::unique_ptr<GameRuntime> StartHeadless(const fs::path& dataDir, std::string* error) {
  Options options;
  options.headless = true;
  options.seed = 1;
  if (!dataDir.empty()) options.dataDir = dataDir;
  return GameRuntime::Create(options, error);
}

TEST(ShopkeeperClothes, TheOutfitMovesOnTheBodysJointsAndTheHatRidesTheHead) {
  std::string error;
  ShopkeeperScene scene(StartHeadless({}, &error));
  ASSERT_NE(scene.player, nullptr) << error;
  ASSERT_TRUE(scene.clothes && scene.hats && scene.anim);
  eng::Engine& engine = scene.engine();
  scene.clothes->SetClothing(2);  // the chef's jacket
  scene.hats->SetHats(2);         // the top hat
  const auto body = engine.services().Get<eng::ModelLibrary>().Get("models/shopkeeper.glb");
  ASSERT_NE(body, nullptr);
  std::size_t head = body->joints.size();
  for (std::size_t j = 0; j < body->joints.size(); ++j)
    if (body->nodes[std::size_t(body->joints[j].node)].name == "Head") head = j;
  ASSERT_LT(head, body->joints.size());

  struct Frame {
    std::vector<glm::mat4> bodyJoints, outfitJoints;
    glm::vec3 hatInBody;  // the hat's centre in the body model's own space
  };
  const auto frameOf = [&](const fe::RenderList& list) {
    Frame f;
    const fe::ModelItem* b = ItemOf(list, engine, "models/shopkeeper.glb");
    const fe::ModelItem* outfit = ItemOf(list, engine, "models/outfit_chef.glb");
    const fe::ModelItem* hat = ItemOf(list, engine, "models/hat_tophat.glb");
    EXPECT_TRUE(b && outfit && hat) << "the body, the jacket and the hat are drawn as models";
    EXPECT_EQ(list.models.size(), 3u);
    if (!b || !outfit || !hat) return f;
    EXPECT_LT(Distance(outfit->model, b->model), 1e-5f) << "the jacket stands where the body stands";
    f.bodyJoints = JointsOf(list, *b);
    f.outfitJoints = JointsOf(list, *outfit);
    const glm::vec3 centre = (hat->mesh->boundsMin + hat->mesh->boundsMax) * 0.5f;
    f.hatInBody = glm::vec3(glm::inverse(b->model) * hat->model * glm::vec4(centre, 1));
    // On the head: the hat file's origin is the head joint's rest point (1.48 m up the body),
    // and the head joint's matrix carries it from there.
    EXPECT_LT(glm::length(f.hatInBody - glm::vec3(f.bodyJoints[head] * glm::vec4(centre + glm::vec3(0, 1.48f, 0), 1))),
              1e-3f);
    return f;
  };
  // Three frames a quarter and a half of a step cycle apart: whatever the walker's phase, one of
  // the later two stands well apart from the first.
  const Frame first = frameOf(scene.WalkingAfter(0));
  const Frame later[] = {frameOf(scene.WalkingAfter(0.19)), frameOf(scene.WalkingAfter(0.19))};
  int moved = 0;
  float hatMoved = 0;
  for (const Frame* f : {&first, &later[0], &later[1]}) {
    ASSERT_EQ(f->outfitJoints.size(), 7u);
    for (std::size_t j = 0; j < 7; ++j) EXPECT_LT(Distance(f->outfitJoints[j], f->bodyJoints[j]), 1e-6f) << "joint " << j;
  }
  for (const Frame& f : later) {
    int n = 0;
    for (std::size_t j = 0; j < 7; ++j) n += Distance(first.outfitJoints[j], f.outfitJoints[j]) > 0.1f;
    moved = std::max(moved, n);
    hatMoved = std::max(hatMoved, glm::length(first.hatInBody - f.hatInBody));
  }
  EXPECT_GE(moved, 3) << "the jacket's sleeves and the legs under it swing with the walk";
  EXPECT_GT(hatMoved, 0.02f) << "the hat sways with the head, not fixed over the body";
}

TEST(ShopkeeperClothes, EachIndexShowsExactlyItsOutfitAndItsHatInEveryStore) {
  for (const char* store : {"Game", "Store_2", "Store_3"}) {
    std::string error;
    ShopkeeperScene scene(StartHeadless({}, &error), store);
    ASSERT_NE(scene.player, nullptr) << store << ": " << error;
    ASSERT_TRUE(scene.clothes && scene.hats);
    eng::Engine& engine = scene.engine();
    eng::Transform* hatHolder = scene.player->transform().Find("Hat");
    ASSERT_NE(hatHolder, nullptr);
    eng::GameObject* hatObject = &hatHolder->gameObject();
    for (int outfit = 0; outfit < 5; ++outfit) {
      const int hat = (outfit + 2) % 5;  // every outfit and every hat, none of them alone
      SCOPED_TRACE(std::string(store) + ": outfit " + std::to_string(outfit) + ", hat " + std::to_string(hat));
      scene.clothes->SetClothing(outfit);
      scene.hats->SetHats(hat);
      EXPECT_EQ(engine.prefs().GetInt("HatsIndex", -1), hat);
      const fe::RenderList list = ListOf(engine, *scene.player);
      ASSERT_NE(ItemOf(list, engine, "models/shopkeeper.glb"), nullptr);
      for (int other = 0; other < 5; ++other) {
        EXPECT_EQ(ItemOf(list, engine, kOutfitFiles[other]) != nullptr, other == outfit) << kOutfitFiles[other];
        if (other > 0) {
          EXPECT_EQ(ItemOf(list, engine, kHatFiles[other]) != nullptr, other == hat) << kHatFiles[other];
        }
      }
      EXPECT_EQ(list.models.size(), 2u + (hat > 0)) << "the body, its outfit (the white apron too) and the hat";
      EXPECT_EQ(hatObject->ActiveSelf(), hat > 0) << "no hat: the holder hides";
      // The models stand in for the primitives: none of the clothes' boxes is drawn beside them.
      EXPECT_EQ(list.items.size(), 0u) << "only the figure's fallback head could be there, and the model hides it";
    }
  }
}

// Whether the ray from `from` along +z (forward) meets a triangle of `model` at rest.
bool CoveredInFront(const eng::Model& model, glm::vec3 from) {
  const glm::vec3 dir(0, 0, 1);
  for (std::size_t i = 0; i + 2 < model.indices.size(); i += 3) {
    const glm::vec3 a = model.vertices[model.indices[i]].position, b = model.vertices[model.indices[i + 1]].position,
                    c = model.vertices[model.indices[i + 2]].position;
    const glm::vec3 e1 = b - a, e2 = c - a, p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) continue;
    const glm::vec3 s = from - a;
    const float u = glm::dot(s, p) / det;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) / det;
    if (u < 0 || v < 0 || u + v > 1) continue;
    if (glm::dot(e2, q) / det > 0) return true;
  }
  return false;
}

TEST(ShopkeeperClothes, TheJacketsCoverTheFrontOfThePlainBodysTorso) {
  // Nothing the body wears on its chest or hips may stand out through a round jacket: seen from
  // in front, every vertex of its torso's front half is behind the jacket.
  eng::Model body;
  std::string error;
  ASSERT_TRUE(eng::LoadModelFile(kData / "models/shopkeeper.glb", body, &error)) << error;
  for (const char* jacket : {"outfit_chef", "outfit_suit", "outfit_sporty"}) {
    SCOPED_TRACE(jacket);
    eng::Model outfit;
    ASSERT_TRUE(eng::LoadModelFile(kData / "models" / (std::string(jacket) + ".glb"), outfit, &error)) << error;
    EXPECT_LT(outfit.indices.size() / 3, 700u) << "a low-poly jacket";
    int torso = 0, bare = 0;
    for (const eng::ModelVertex& v : body.vertices) {
      const std::string& joint = body.nodes[std::size_t(body.joints[v.joints[0]].node)].name;
      if ((joint != "Spine" && joint != "Hips") || v.position.z <= 0) continue;
      ++torso;
      bare += !CoveredInFront(outfit, v.position);
    }
    EXPECT_GT(torso, 20);
    EXPECT_EQ(bare, 0) << "torso vertices in front of the jacket";
  }
}

TEST(ShopkeeperClothes, ASkeletonThatDoesNotFitIsReportedAndKeepsThePrimitiveLook) {
  DataCopy data;
  // The apron replaced by a rigid model (one joint, not the body's seven).
  fs::copy_file(data.dir / "models/hat_cap.glb", data.dir / "models/outfit_apron.glb", fs::copy_options::overwrite_existing);
  eng::LogCapture log;
  std::string error;
  ShopkeeperScene scene(StartHeadless(data.dir, &error));
  ASSERT_NE(scene.player, nullptr) << error;
  ASSERT_TRUE(scene.clothes && scene.hats);
  eng::Engine& engine = scene.engine();
  scene.clothes->SetClothing(1);
  scene.hats->SetHats(3);
  eng::GameObject& hat = scene.player->transform().Find("Hat")->gameObject();
  hat.GetComponent<eng::Visual>()->poseJoint = "Neck";  // a joint the body has not got
  for (int frame = 0; frame < 2; ++frame) {  // the misfit stays; it is not reported every frame
    const fe::RenderList list = ListOf(engine, *scene.player);
    EXPECT_EQ(list.models.size(), 1u) << "the body alone";
    const glm::vec3 apronSpot = scene.player->transform().Find("Outfit1")->Position();
    bool apronBox = false, hatSphere = false;
    for (const fe::DrawItem& item : list.items) {  // breathing moves them a little
      apronBox |= item.shape == fe::Primitive::Box && glm::length(glm::vec3(item.model[3]) - apronSpot) < 0.1f;
      hatSphere |= item.shape == fe::Primitive::Sphere && glm::length(glm::vec3(item.model[3]) - hat.transform().Position()) < 0.1f;
    }
    EXPECT_TRUE(apronBox) << "the apron's primitive box";
    EXPECT_TRUE(hatSphere) << "the beanie's primitive sphere";
    scene.runtime->Frame(GameRuntime::kFrameSeconds);
  }
  const std::string apron = (data.dir / "models/outfit_apron.glb").string();
  const std::string body = (data.dir / "models/shopkeeper.glb").string();
  const std::string beanie = (data.dir / "models/hat_beanie.glb").string();
  std::size_t dropped = 0;
  int skeleton = 0, joint = 0;
  for (const eng::LogLine& line : log.TakeLines(&dropped)) {
    if (line.level != eng::LogLevel::Error) continue;
    skeleton += line.text.starts_with(apron + ": its skeleton (1 joints") &&
                line.text.find("does not match " + body + "'s (7 joints: Hips, Spine, Head") != std::string::npos;
    joint += line.text.starts_with(beanie + ": cannot ride joint \"Neck\" of " + body);
  }
  EXPECT_EQ(skeleton, 1);
  EXPECT_EQ(joint, 1);
}

TEST(ShopkeeperClothes, WithoutTheBodysModelTheFigureAndItsClothesArePrimitivesAgain) {
  DataCopy data;
  fs::remove(data.dir / "models/shopkeeper.glb");
  std::string error;
  ShopkeeperScene scene(StartHeadless(data.dir, &error));
  ASSERT_NE(scene.player, nullptr) << error;
  ASSERT_TRUE(scene.clothes && scene.hats);
  scene.clothes->SetClothing(3);
  scene.hats->SetHats(1);
  const fe::RenderList list = ListOf(scene.engine(), *scene.player);
  EXPECT_TRUE(list.models.empty()) << "the suit and the cap follow a body that is not drawn";
  // The head the body's model would have drawn is back, though the cap's own file loads.
  const glm::vec3 head = scene.player->transform().Find("Head")->Position();
  const glm::vec3 tie = scene.player->transform().Find("Outfit3")->Position();
  bool headDrawn = false, tieDrawn = false;
  for (const fe::DrawItem& item : list.items) {
    headDrawn |= item.shape == fe::Primitive::Sphere && glm::length(glm::vec3(item.model[3]) - head) < 0.1f;
    tieDrawn |= item.shape == fe::Primitive::Box && glm::length(glm::vec3(item.model[3]) - tie) < 0.1f;
  }
  EXPECT_TRUE(headDrawn);
  EXPECT_TRUE(tieDrawn);
}

// The bodies each section's customers are drawn in over a seeded run: twelve made from each
// customer template, after their first frame.
std::vector<std::vector<std::string>> CustomerBodies(std::uint32_t seed) {
  Options options;
  options.headless = true;
  options.seed = seed;
  options.dataDir = kData;
  std::string error;
  auto runtime = GameRuntime::Create(options, &error);
  EXPECT_NE(runtime, nullptr) << error;
  std::vector<std::vector<std::string>> bodies;
  if (!runtime) return bodies;
  eng::Engine& engine = runtime->engine();
  for (const char* templ : {"customer_store1", "customer_store2", "customer_part2", "customer_part3"}) {
    std::vector<eng::GameObject*> made;
    for (int i = 0; i < 12; ++i) made.push_back(engine.Instantiate(templ, glm::vec3(40 + 2 * i, 0, 40), glm::quat(1, 0, 0, 0)));
    runtime->Frame(GameRuntime::kFrameSeconds);
    std::vector<std::string>& section = bodies.emplace_back();
    for (eng::GameObject* customer : made) {
      EXPECT_NE(customer, nullptr) << templ;
      if (!customer) continue;
      section.push_back(customer->transform().Find("Body")->gameObject().GetComponent<eng::Visual>()->model);
      engine.Destroy(customer);
    }
  }
  return bodies;
}

TEST(CustomerBodies, EachSectionsCustomersComeInSeveralBodiesTheSameInEveryRunOfASeed) {
  const std::set<std::string> all = {"models/customer_a.glb", "models/customer_b.glb", "models/customer_c.glb",
                                     "models/customer_d.glb"};
  const auto first = CustomerBodies(7);
  ASSERT_EQ(first.size(), 4u);
  for (const auto& section : first) {
    const std::set<std::string> seen(section.begin(), section.end());
    EXPECT_GE(seen.size(), 3u) << "twelve customers of a section in hardly more than one body";
    for (const std::string& body : seen) EXPECT_TRUE(all.count(body)) << body;
  }
  EXPECT_EQ(CustomerBodies(7), first) << "the bodies come from the seeded generator";
}

TEST(CustomerHats, EachCustomersHatModelSitsOnTheHeadOfItsOwnBody) {
  // The bodies differ in height: one hat file sits as low on the tallest head as on the
  // shortest (measured from the nose), over the seeded draw of bodies and hats.
  Options options;
  options.headless = true;
  options.seed = 7;
  options.dataDir = kData;
  std::string error;
  auto runtime = GameRuntime::Create(options, &error);
  ASSERT_NE(runtime, nullptr) << error;
  eng::Engine& engine = runtime->engine();
  engine.LoadScene("Game");  // its GameManager lists the customers' hats
  runtime->Frame(GameRuntime::kFrameSeconds);
  eng::ModelLibrary& library = engine.services().Get<eng::ModelLibrary>();
  const std::set<std::string> hatFiles = {"models/hat_cap.glb", "models/hat_tophat.glb", "models/hat_beanie.glb"};
  std::map<std::string, std::pair<float, float>> depth;  // per hat: the least and most found
  std::map<std::string, std::set<std::string>> bodiesOf;
  for (const char* templ : {"customer_store1", "customer_store2", "customer_part2", "customer_part3"}) {
    std::vector<eng::GameObject*> made;
    for (int i = 0; i < 12; ++i) made.push_back(engine.Instantiate(templ, glm::vec3(40 + 2 * i, 0, 40), glm::quat(1, 0, 0, 0)));
    runtime->Frame(GameRuntime::kFrameSeconds);
    for (eng::GameObject* customer : made) {
      ASSERT_NE(customer, nullptr) << templ;
      const std::string bodyFile = customer->transform().Find("Body")->gameObject().GetComponent<eng::Visual>()->model;
      eng::Transform* hatObject = customer->transform().Find("Hat");
      const std::string hatFile = hatObject->gameObject().GetComponent<eng::Visual>()->model;
      SCOPED_TRACE(std::string(templ) + ": " + bodyFile + " in " + hatFile);
      ASSERT_TRUE(hatFiles.count(hatFile));
      const auto body = library.Get(bodyFile);
      ASSERT_NE(body, nullptr);
      std::size_t head = body->joints.size();
      for (std::size_t j = 0; j < body->joints.size(); ++j)
        if (body->nodes[std::size_t(body->joints[j].node)].name == "Head") head = j;
      ASSERT_LT(head, body->joints.size());
      const fe::RenderList list = ListOf(engine, *customer);
      const fe::ModelItem* b = ItemOf(list, engine, bodyFile);
      const fe::ModelItem* hat = ItemOf(list, engine, hatFile);
      ASSERT_TRUE(b && hat) << "the body and the hat are drawn as models";
      for (const fe::DrawItem& item : list.items)
        EXPECT_GT(glm::length(glm::vec3(item.model[3]) - hatObject->Position()), 0.5f) << "the hat's primitive is drawn too";
      // The hat's lowest point against the top of the head it is on, both in the body's space.
      const glm::vec3 centre = (hat->mesh->boundsMin + hat->mesh->boundsMax) * 0.5f;
      const glm::vec4 hatBottom(centre.x, hat->mesh->boundsMin.y, centre.z, 1);
      // Both at the body's rest, where the nose stands: the head's own sway takes them alike.
      const glm::mat4 headAtRest = glm::inverse(JointsOf(list, *b)[head]) * glm::inverse(b->model) * hat->model;
      const float bottom = (headAtRest * hatBottom).y;
      // The tip of the nose marks the head alike in every body (hair, a bun or a bald crown differ).
      glm::vec3 nose(0, 0, -1);
      for (const eng::ModelVertex& v : body->vertices)
        if (v.position.y > 1.3f && v.position.z > nose.z) nose = v.position;
      const float d = bottom - nose.y;
      EXPECT_GT(d, 0.0f) << "the hat sinks over the eyes";
      EXPECT_LT(d, 0.3f) << "the hat floats over the head";
      auto [it, fresh] = depth.try_emplace(hatFile, d, d);
      it->second = {std::min(it->second.first, d), std::max(it->second.second, d)};
      bodiesOf[hatFile].insert(bodyFile);
      engine.Destroy(customer);
    }
  }
  std::size_t mostBodies = 0;
  for (const auto& [file, range] : depth) {
    SCOPED_TRACE(file);
    mostBodies = std::max(mostBodies, bodiesOf[file].size());
    EXPECT_LT(range.second - range.first, 0.01f) << "the hat sits deeper on some heads than on others";
  }
  EXPECT_GE(depth.size(), 3u) << "every hat is drawn";
  EXPECT_GE(mostBodies, 3u) << "a hat seen on bodies of more than one height";
}

class ModelPictures : public app_test::SharedWindowSuite<ModelPictures> {
 protected:
  static void SetUpTestSuite() { OpenWindow("model test", 360, 480); }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no window";
    std::string error;
    ASSERT_TRUE(game_.Start(&error)) << error;
  }

  // `root` alone, from the front-left at head height, 4 m away (or from `eye` off the point
  // `at` over it); the pixels, kept as NAME.png in SHOPGAME_CLOSEUP_DIR when that is set.
  std::vector<uint8_t> Picture(eng::GameObject& root, const std::string& name, glm::vec3 atOffset = {0, 1.1f, 0.6f},
                               glm::vec3 eyeOffset = {-1.8f, 1.2f, 3.4f}) {
    return PictureOf(ListOf(game_.runtime().engine(), root), root.transform().Position(), name, atOffset, eyeOffset);
  }
  // `list` seen that way round `place`.
  std::vector<uint8_t> PictureOf(fe::RenderList list, glm::vec3 place, const std::string& name,
                                 glm::vec3 atOffset = {0, 1.1f, 0.6f}, glm::vec3 eyeOffset = {-1.8f, 1.2f, 3.4f}) {
    list.hud.clear();
    list.worldTexts.clear();
    const glm::vec3 at = place + atOffset;
    const glm::vec3 eye = at + eyeOffset;
    list.camera.position = eye;
    list.camera.rotation = glm::quatLookAtLH(glm::normalize(at - eye), glm::vec3(0, 1, 0));
    list.camera.fovYDegrees = 40;
    list.camera.nearZ = 0.1f;
    window_->Draw(list);
    std::vector<uint8_t> rgb;
    EXPECT_TRUE(window_->ReadPixels(rgb));
    window_->Present();
    if (const char* dir = std::getenv("SHOPGAME_CLOSEUP_DIR"); dir && *dir) {
      std::string error;
      EXPECT_TRUE(fe::WritePngBottomUp((fs::path(dir) / (name + ".png")).string(), rgb, window_->Size(), &error)) << error;
    }
    return rgb;
  }
  static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < std::min(a.size(), b.size()); i += 3)
      n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30;
    return n;
  }

  app_test::HeadlessGame game_{"models"};
};

TEST_F(ModelPictures, ACustomerWalksAndTheShopkeeperHoldsItsArmsOutOnTheGpu) {
  eng::Engine& engine = game_.runtime().engine();
  for (int i = 0; i < 700 && engine.ActiveSceneName() == "Loading"; ++i) game_.runtime().Frame(GameRuntime::kFrameSeconds);
  ASSERT_EQ(engine.ActiveSceneName(), "Game");
  eng::GameObject* customer = engine.Instantiate("customer_store1", glm::vec3(40, 0, 40), glm::quat(1, 0, 0, 0));
  ASSERT_NE(customer, nullptr);
  auto* anim = customer->GetComponent<eng::Animator>();
  ASSERT_NE(anim, nullptr);
  // The figure alone, held in one place, its shirt's colour drawn at its start: only its model's
  // pose can change the picture.
  game_.runtime().Advance(0.1);
  for (eng::Transform* child : customer->transform().Children())
    if (child->gameObject().name != "Body") child->gameObject().SetActive(false);
  const glm::vec3 spot = customer->transform().Position();
  const glm::quat facing = customer->transform().Rotation();
  anim->SetBool("Run", true);
  anim->SetBool("Carry", false);
  const auto step0 = Picture(*customer, "customer-walking-0");
  game_.runtime().Advance(0.37);  // about half a step on
  customer->transform().SetPosition(spot);
  customer->transform().SetRotation(facing);
  anim->SetBool("Run", true);
  anim->SetBool("Carry", false);
  const auto step1 = Picture(*customer, "customer-walking-1");
  EXPECT_GT(Differing(step0, step1), 200) << "the legs and arms did not move between the two frames";

  eng::GameObject* player = engine.FindIncludingInactive("Player");
  ASSERT_NE(player, nullptr);
  auto* playerAnim = player->GetComponent<eng::Animator>();
  ASSERT_NE(playerAnim, nullptr);
  playerAnim->SetBool("Carry", false);
  const auto empty = Picture(*player, "shopkeeper-standing");
  // The carrier says what it holds every frame: the parameter is set again after each advance.
  playerAnim->SetBool("Carry", true);
  Picture(*player, "shopkeeper-starts-carrying");
  game_.runtime().Advance(0.5);  // past the blend
  playerAnim->SetBool("Run", false);
  playerAnim->SetBool("Carry", true);
  const auto carrying = Picture(*player, "shopkeeper-carrying");
  EXPECT_GT(Differing(empty, carrying), 200) << "the arms did not come forward";
}

// The shopkeeper close up in a phone-sized picture, in each outfit with a hat: the clothes are
// drawn on the GPU with the body's pose (each picture differs from the plain figure's).
class OutfitPictures : public ModelPictures {
 protected:
  static void SetUpTestSuite() { OpenWindow("outfit test", 540, 960); }
};

TEST_F(OutfitPictures, TheShopkeeperInEachOutfitWithAHat) {
  eng::Engine& engine = game_.runtime().engine();
  engine.LoadScene("Game");
  game_.runtime().Frame(GameRuntime::kFrameSeconds);
  eng::GameObject* player = engine.FindIncludingInactive("Player");
  ASSERT_NE(player, nullptr);
  auto* clothes = player->GetComponent<game::ClothingManager>();
  auto* hats = player->GetComponent<game::Hats_Manager>();
  auto* anim = player->GetComponent<eng::Animator>();
  ASSERT_TRUE(clothes && hats && anim);
  const glm::vec3 spot = player->transform().Position();
  // Standing, walking or carrying: the clip is seen once, then drawn past its blend.
  const auto shot = [&](int outfit, int hat, bool walking, bool carrying, const std::string& name) {
    clothes->SetClothing(outfit);
    hats->SetHats(hat);
    for (int seen = 0; seen < 2; ++seen) {
      if (seen) game_.runtime().Advance(0.3);
      player->transform().SetPosition(spot);
      player->transform().SetRotation(glm::quat(glm::radians(glm::vec3(0, -25, 0))));
      anim->SetBool("Run", walking);
      anim->SetBool("Carry", carrying);
      if (!seen) ListOf(engine, *player);
    }
    return Picture(*player, name, {0, 1.4f, 0}, {-1.0f, 0.55f, 4.1f});
  };
  const auto plain = shot(0, 0, false, false, "shopkeeper-plain");
  for (int outfit = 1; outfit <= 4; ++outfit) {
    SCOPED_TRACE(outfit);
    const auto dressed =
        shot(outfit, outfit, outfit % 2 == 0, outfit == 3, "shopkeeper-outfit-" + std::to_string(outfit));
    EXPECT_GT(Differing(plain, dressed), 2000) << "the outfit and the hat are not drawn";
  }
}

TEST_F(ModelPictures, PackedGoodsShowTheirPrintedLabels) {
  eng::Engine& engine = game_.runtime().engine();
  // The goods that carry a picture, in a row before the camera, the lid of the package box off.
  eng::GameObject* row = engine.CreateObject("Goods");
  row->transform().SetPosition({40, 0, 40});
  const char* const goods[] = {"food_milk_store1", "food_juice_part2", "food_flour_part3", "food_pizza_part3", "package_box"};
  for (int i = 0; i < 5; ++i) {
    const glm::vec3 at = i < 3 ? glm::vec3(39.4f + 0.85f * float(i), 1.55f, 40) : glm::vec3(39.6f + 1.1f * float(i - 3), 0.45f, 40.3f);
    eng::GameObject* good = engine.Instantiate(goods[i], at, glm::quat(1, 0, 0, 0), &row->transform());
    ASSERT_NE(good, nullptr) << goods[i];
    if (eng::Transform* lid = good->transform().Find("Lid")) lid->gameObject().SetActive(false);
  }
  game_.runtime().Advance(0.1);
  const fe::RenderList list = ListOf(engine, *row);
  int pictured = 0;
  for (const fe::ModelItem& item : list.models)
    if (item.mesh->texture.width == 64 && item.mesh->texture.height == 64 &&
        std::any_of(item.mesh->vertices.begin(), item.mesh->vertices.end(), [](const fe::ModelVertex& v) { return v.textured > 0; }))
      ++pictured;
  EXPECT_EQ(pictured, 5) << "every one of these goods reads its 64x64 picture";
  const auto labelled = PictureOf(list, row->transform().Position(), "goods-labels");
  // The same goods without their pictures: the labels are what differs.
  fe::RenderList plain = list;
  for (fe::ModelItem& item : plain.models) {
    auto copy = std::make_shared<fe::ModelMesh>(*item.mesh);
    copy->texture = {};
    item.mesh = copy;
  }
  EXPECT_GT(Differing(labelled, PictureOf(plain, row->transform().Position(), "goods-unlabelled")), 500)
      << "the labels do not show";
}

}  // namespace
}  // namespace app
