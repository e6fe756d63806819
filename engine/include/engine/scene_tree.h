#pragma once
// A freshly built tree of objects, walked once and indexed, for load-time checks that each look
// for a few component types. Components are grouped by their exact class, so asking for a kind
// tests one component of each class rather than every component of the scene; answers keep tree
// order (an object's own components, then its children's, depth first), the order a recursive
// walk would find them in, so the first fault found stays the same. The index is not updated:
// build it after the tree is complete and drop it before the tree changes.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <typeindex>
#include <type_traits>
#include <vector>

#include "engine/object.h"

namespace eng {

class SceneTree {
 public:
  // Converting on purpose: a check can be handed the roots it was always given.
  SceneTree(const std::vector<GameObject*>& roots);    // NOLINT
  SceneTree(std::initializer_list<GameObject*> roots);  // NOLINT

  /// The roots given (null ones included, as given).
  const std::vector<GameObject*>& Roots() const { return roots_; }
  /// Every object under the roots, in tree order.
  const std::vector<GameObject*>& Objects() const { return objects_; }

  /// Every component, in tree order, whose class passes `isKind`, asked once per class with one
  /// of its components.
  template <class F>
  std::vector<Component*> Where(F&& isKind) const {
    return At(Places(isKind));
  }
  /// Every component that is a T, in tree order, inactive objects included.
  template <class T>
  std::vector<T*> All() const {
    return Cast<T>(At(Places(IsA<T>)));
  }
  /// The same split by root: one list for each of Roots(), in their order.
  template <class T>
  std::vector<std::vector<T*>> AllByRoot() const {
    std::vector<std::vector<T*>> out(roots_.size());
    std::size_t root = 0;
    for (std::uint32_t place : Places(IsA<T>)) {
      while (place >= rootStart_[root + 1]) ++root;
      out[root].push_back(dynamic_cast<std::remove_const_t<T>*>(components_[place]));
    }
    return out;
  }
  template <class T>
  bool Any() const {
    for (const Group& g : groups_)
      if (IsA<T>(*components_[g.members.front()])) return true;
    return false;
  }

  /// "/root/child/object", from the object's root in this tree (or its topmost ancestor).
  std::string PathOf(const GameObject& go) const;

 private:
  struct Group {
    std::type_index type;
    std::vector<std::uint32_t> members;  // places in components_, rising
  };
  void Index();
  template <class T>
  static bool IsA(const Component& c) {
    return dynamic_cast<const std::remove_const_t<T>*>(&c) != nullptr;
  }
  template <class T>
  static std::vector<T*> Cast(const std::vector<Component*>& found) {
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(dynamic_cast<std::remove_const_t<T>*>(c));
    return out;
  }
  // The places in components_ of the components whose class passes `isKind`, rising.
  template <class F>
  std::vector<std::uint32_t> Places(F&& isKind) const {
    std::vector<std::uint32_t> picked;
    for (const Group& g : groups_)
      if (isKind(static_cast<const Component&>(*components_[g.members.front()])))
        picked.insert(picked.end(), g.members.begin(), g.members.end());
    std::sort(picked.begin(), picked.end());
    return picked;
  }
  std::vector<Component*> At(const std::vector<std::uint32_t>& places) const;

  std::vector<GameObject*> roots_;
  std::vector<GameObject*> objects_;
  std::vector<Component*> components_;  // tree order
  std::vector<std::size_t> rootStart_;  // where each root's components begin in components_, and the end
  std::vector<Group> groups_;           // in the order their classes first appear
};

}  // namespace eng
