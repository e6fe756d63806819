#pragma once
// Walks the shopkeeper under the joystick: moves the character mover with gravity, faces the
// walking direction, drives "Run", and keeps the store's walking speed in its own saved key.
// One behaviour, four names: each store's controller differs only in its speed key, how it
// treats that key at start, and its field names.
#include <engine/animator.h>
#include <engine/engine.h>
#include <engine/navigation.h>
#include <engine/registry.h>

#include "movement/Joystick.h"

namespace game {

/// What tells the controllers apart.
/// The walking keys held (W A S D, arrows) as a unit screen direction (x right, y up), or zero.
glm::vec2 KeyboardDirection(const eng::Input& input);

struct SpeedKeyRule {
  const char* key;
  float readDefault;  ///< default passed when reading the key
  bool storeless;     ///< the store-less controller: a 0 becomes 17, written without a flush
};

class PlayerControllerBase : public eng::Component {
 public:
  static constexpr float kDefaultSpeed = 17.0f;

  eng::Ref<Joystick> joystick;
  eng::Ref<eng::CharacterMover> controller;
  eng::Ref<eng::Animator> anim;
  float speed = 0;
  float gravity = -20.0f;
  glm::vec3 moveDirection{0.0f};

  /// Pushes the shopkeeper 2.5 units along world +x through the mover (off a just-unlocked spot).
  void SidePos();
  const SpeedKeyRule& Rule() const { return rule_; }
  /// Facing in degrees about the vertical axis (0 = +z, 90 = +x).
  float FacingDegrees() const;

  void Start() override;
  void Update() override;

 protected:
  explicit PlayerControllerBase(const SpeedKeyRule& rule) : rule_(rule) {}
  /// speed = newSpeed; saved under the store's key and flushed.
  void SaveSpeed(float newSpeed);

 private:
  const SpeedKeyRule& rule_;
};

inline constexpr SpeedKeyRule kSpeedStore1{"speed1", 17.0f, false};
inline constexpr SpeedKeyRule kSpeedStore2{"speed2", 17.0f, false};
inline constexpr SpeedKeyRule kSpeedStore3{"speed3", 17.0f, false};
inline constexpr SpeedKeyRule kSpeedStoreless{"speed", 0.0f, true};

/// Store 1 ("Game"): its fields carry the store suffix.
class PlayerController_Store1 : public PlayerControllerBase {
 public:
  PlayerController_Store1() : PlayerControllerBase(kSpeedStore1) {}
  eng::Ref<Joystick>& joystick__Store1 = joystick;
  eng::Ref<eng::CharacterMover>& controller_Store1 = controller;
  eng::Ref<eng::Animator>& anim_Store1 = anim;
  float& speed_Store1 = speed;
  float& gravity_Store1 = gravity;
  glm::vec3& moveDirection_Store1 = moveDirection;
  void SetAndSaveSpeed(float newSpeed) { SaveSpeed(newSpeed); }
};

class PlayerController_Store2 : public PlayerControllerBase {
 public:
  PlayerController_Store2() : PlayerControllerBase(kSpeedStore2) {}
  void SetAndSaveSpeed(float newSpeed) { SaveSpeed(newSpeed); }
};

class PlayerController_Store3 : public PlayerControllerBase {
 public:
  PlayerController_Store3() : PlayerControllerBase(kSpeedStore3) {}
  void SetAndSaveSpeed(float newSpeed) { SaveSpeed(newSpeed); }
};

/// The store-less controller, looked up by nobody.
class PlayerController : public PlayerControllerBase {
 public:
  PlayerController() : PlayerControllerBase(kSpeedStoreless) {}
};

/// The camera follows its target from a fixed offset with critically damped smoothing.
class CameraFollow : public eng::Component {
 public:
  float distance = 14;
  float height = 20;
  float smoothness = 0.15f;
  eng::Ref<eng::GameObject> camTarget;
  glm::vec3 offset{0.0f};
  glm::vec3 velocity{0.0f};
  void LateUpdate() override;
};

/// The store scenes' walker, by store number (1 "Game", 2 "Store_2", 3 "Store_3"); none when
/// that store is not running.
PlayerControllerBase* ControllerOfStore(eng::Engine& engine, int store);
/// The walking speed key of a store ("speed1", "speed2", "speed3").
const char* SpeedKeyOfStore(int store);

void RegisterPlayerMovement(eng::ComponentRegistry& registry);

}  // namespace game
