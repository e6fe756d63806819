/*
 * Flattens the object trees under some roots into plain arrays: objects depth first, their
 * components in the same order, and groups of places by exact component type. The constructors do
 * this once, so later changes to the trees are not seen, and the raw pointers hold only while the
 * objects live.
 */
#include "engine/scene_tree.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

namespace eng {

SceneTree::SceneTree(const std::vector<GameObject*>& roots) : roots_(roots) { Index(); }

SceneTree::SceneTree(std::initializer_list<GameObject*> roots) : roots_(roots) { Index(); }

void SceneTree::Index() {
  // Depth first without recursion: a deep tree from a scene file cannot run the stack out.
  std::unordered_map<std::type_index, std::size_t> groupOf;
  std::vector<GameObject*> stack;
  for (GameObject* root : roots_) {
    // Components of root i run from rootStart_[i] up to rootStart_[i + 1]. A null root gets an
    // empty range, and the push after the loop closes the last one.
    rootStart_.push_back(components_.size());
    if (root) stack.push_back(root);
    while (!stack.empty()) {
      GameObject* go = stack.back();
      stack.pop_back();
      objects_.push_back(go);
      for (const auto& c : go->Components()) {
        const Component& component = *c;
        const std::type_index type(typeid(component));
        auto [it, fresh] = groupOf.try_emplace(type, groups_.size());
        if (fresh) groups_.push_back({type, {}});
        groups_[it->second].members.push_back(std::uint32_t(components_.size()));
        components_.push_back(c.get());
      }
      const auto& children = go->transform().Children();
      // Pushed in reverse so the first child is popped, with its whole subtree, before the second.
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
  }
  rootStart_.push_back(components_.size());
}

std::vector<Component*> SceneTree::At(const std::vector<std::uint32_t>& places) const {
  std::vector<Component*> out;
  out.reserve(places.size());
  for (std::uint32_t p : places) out.push_back(components_[p]);
  return out;
}

std::string SceneTree::PathOf(const GameObject& go) const {
  std::string path = "/" + go.name;
  for (const GameObject* at = &go; at->transform().Parent();) {
    if (std::find(roots_.begin(), roots_.end(), at) != roots_.end()) break;
    at = &at->transform().Parent()->gameObject();
    path = "/" + at->name + path;
  }
  return path;
}

}  // namespace eng
