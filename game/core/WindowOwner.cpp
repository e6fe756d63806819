#include "core/WindowOwner.h"

#include <algorithm>

namespace game {
namespace {

// The engine's window owners; a destroyed owner's Ref reads empty and is dropped on the next ask.
struct WindowOwners {
  struct Entry {
    eng::Ref<eng::Component> component;
    const WindowOwner* owner;  ///< valid while `component` is
  };
  std::vector<Entry> entries;
};

}  // namespace

void WindowOwner::SignIn(eng::Component& self) {
  auto& list = self.engine().services().Get<WindowOwners>().entries;
  for (const auto& e : list)
    if (e.owner == this && e.component.get() == &self) return;
  list.push_back({eng::Ref<eng::Component>(&self), this});
}

bool AnyWindowOpen(eng::Engine& engine) {
  auto* owners = engine.services().Find<WindowOwners>();
  if (!owners) return false;
  std::erase_if(owners->entries, [](const WindowOwners::Entry& e) { return !e.component; });
  return std::any_of(owners->entries.begin(), owners->entries.end(),
                     [](const WindowOwners::Entry& e) { return e.owner->WindowOpen(); });
}

}  // namespace game
