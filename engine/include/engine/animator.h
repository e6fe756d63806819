#pragma once
// Animation parameters: booleans and triggers, read by the renderer and by tests.
#include <map>
#include <string>

#include "engine/object.h"

namespace eng {

class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
  }
  void SetTrigger(const std::string& name) { ++triggers_[name]; }
  void ResetTrigger(const std::string& name) { triggers_[name] = 0; }
  /// How many times a trigger was set since it was last reset.
  int TriggerCount(const std::string& name) const {
    auto it = triggers_.find(name);
    return it == triggers_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, int> triggers_;
};

}  // namespace eng
