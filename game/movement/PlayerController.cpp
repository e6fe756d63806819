// The walker under the joystick, and the walker and speed key of each store.
#include "movement/PlayerController.h"
#include "core/AnimParams.h"

#include <engine/math/smooth_damp.h>
#include <engine/prefs.h>

#include <cmath>
#include <limits>

namespace game {

// Moves the shopkeeper each frame and keeps the walking speed in the preferences, with a camera
// that trails a target. Start loads the speed under the key of the controller's rule, SaveSpeed
// changes the field and the key together, and Update turns stick or key input into movement,
// facing and the run animation. The joystick updates earlier in the frame, so Update reads a fresh
// direction. The lower part maps store numbers to controllers and keys and registers the types.
void PlayerControllerBase::Start() {
  eng::Prefs& prefs = engine().prefs();
  // For the store controllers a missing key gives 17, while a saved 0 stays 0.
  speed = prefs.GetFloat(rule_.key, rule_.readDefault);
  if (rule_.storeless) {
    // The store-less rule reads with default 0, so a missing key and a saved 0 look the same and
    // both become 17. Other values are kept without a write.
    if (speed == 0) {
      speed = kDefaultSpeed;
      prefs.SetFloat(rule_.key, speed);
    }
    return;
  }
  // Written straight back and flushed, so the key exists from the first run on.
  prefs.SetFloat(rule_.key, speed);
  prefs.Save();
}

// Update reads the field each frame, so the new speed applies from the next move without reloading
// the key.
void PlayerControllerBase::SaveSpeed(float newSpeed) {
  speed = newSpeed;
  engine().prefs().SetFloat(rule_.key, newSpeed);
  engine().prefs().Save();
}

glm::vec2 KeyboardDirection(const eng::Input& in) {
  using eng::Input;
  glm::vec2 d(0.0f);
  if (in.KeyHeld('D') || in.KeyHeld(Input::kRight)) d.x += 1;
  if (in.KeyHeld('A') || in.KeyHeld(Input::kLeft)) d.x -= 1;
  if (in.KeyHeld('W') || in.KeyHeld(Input::kUp)) d.y += 1;
  if (in.KeyHeld('S') || in.KeyHeld(Input::kDown)) d.y -= 1;
  // Opposite keys cancel to zero, which must not be divided by its length. D and W give (1, 1),
  // scaled to about (0.71, 0.71), so diagonals are no faster than straight walking.
  const float len = glm::length(d);
  return len > 0 ? d / len : d;
}

void PlayerControllerBase::Update() {
  // The joystick steers; on a desktop the walking keys are a second way into the same movement,
  // used while the stick is idle.
  glm::vec2 d = joystick ? joystick->direction : glm::vec2(0.0f);
  // Comparing with exact zero works because the stick assigns a literal zero when idle or centred.
  if (d == glm::vec2(0.0f)) d = KeyboardDirection(engine().input());
  const float dt = engine().time().deltaTime;
  eng::CharacterMover* mover = controller.get();
  // Steering replaces the vector only on the ground, which also clears the fall speed. In the air
  // the last horizontal direction carries on and gravity keeps adding up.
  if (mover && mover->IsGrounded()) moveDirection = {d.x, 0, d.y};
  // Added even on the ground, so the mover is pressed down a little: at 0.02 s a frame, y becomes
  // -0.4.
  moveDirection.y += gravity * dt;
  if (mover) mover->Move(moveDirection * speed * dt);
  const glm::vec3 facing(d.x, 0, d.y);
  // A zero vector has no direction to look in, so when standing still the last facing is kept.
  const bool walking = glm::dot(facing, facing) >= 1e-10f;
  if (walking) transform().SetRotation(eng::LookRotation(facing));
  if (auto* a = anim.get()) a->SetBool(anim_params::Run, walking);
}

void PlayerControllerBase::SidePos() {
  if (auto* mover = controller.get()) mover->Move({2.5f, 0, 0});
}

float PlayerControllerBase::FacingDegrees() const {
  const glm::vec3 f = transform().Forward();
  // The x component comes first so that +z is 0 and +x is 90; facing -x gives -90, which becomes
  // 270.
  float deg = glm::degrees(std::atan2(f.x, f.z));
  if (deg < 0) deg += 360;
  return deg;
}

void CameraFollow::LateUpdate() {
  eng::GameObject* target = camTarget.get();
  if (!target) return;
  // The offset is along world axes, so the camera does not swing round when the target turns. With
  // the defaults, a target at the origin puts the goal at (0, 20, -14).
  const glm::vec3 goal = target->transform().Position() + glm::vec3(offset.x, height + offset.y, -distance + offset.z);
  transform().SetPosition(eng::SmoothDamp(transform().Position(), goal, velocity, smoothness,
                                          std::numeric_limits<float>::infinity(), engine().time().deltaTime));
}

namespace {
/// One table of fields for the four controllers; `suffix` gives store 1 its own names.
template <class T>
eng::TypeBuilder<T> RegisterController(eng::ComponentRegistry& r, const std::string& name, const std::string& joystickName,
                                       const std::string& suffix) {
  auto b = r.Register<T>(name);
  // The joystick's name is passed in whole because store 1 spells it with two underscores, which
  // the suffix would not produce. Speed is not registered, as Start overwrites it from the
  // preferences.
  b.Field(joystickName, &PlayerControllerBase::joystick)
      .Field("controller" + suffix, &PlayerControllerBase::controller)
      .Field("anim" + suffix, &PlayerControllerBase::anim)
      .Field("gravity" + suffix, &PlayerControllerBase::gravity)
      .Op("SidePos", &PlayerControllerBase::SidePos);
  return b;
}
}  // namespace

PlayerControllerBase* ControllerOfStore(eng::Engine& engine, int store) {
  switch (store) {
    case 1: return engine.FindObjectOfType<PlayerController_Store1>();
    case 2: return engine.FindObjectOfType<PlayerController_Store2>();
    case 3: return engine.FindObjectOfType<PlayerController_Store3>();
    default: return nullptr;
  }
}

// These must match the keys in the controllers' rules, or a speed saved through one would not be
// read by the other. Any number other than 1 or 2 gives "speed3", whereas ControllerOfStore
// returns null for unknown stores.
const char* SpeedKeyOfStore(int store) {
  switch (store) {
    case 1: return "speed1";
    case 2: return "speed2";
    default: return "speed3";
  }
}

void RegisterPlayerMovement(eng::ComponentRegistry& r) {
  RegisterController<PlayerController_Store1>(r, "PlayerController_Store1", "joystick__Store1", "_Store1");
  RegisterController<PlayerController_Store2>(r, "PlayerController_Store2", "joystick", "");
  RegisterController<PlayerController_Store3>(r, "PlayerController_Store3", "joystick", "");
  RegisterController<PlayerController>(r, "PlayerController", "joystick", "");
  r.Register<CameraFollow>("CameraFollow")
      .Field("distance", &CameraFollow::distance)
      .Field("height", &CameraFollow::height)
      .Field("smoothness", &CameraFollow::smoothness)
      .Field("camTarget", &CameraFollow::camTarget)
      .Field("offset", &CameraFollow::offset);
}

}  // namespace game
