#pragma once
// Generation-checked handles. A component that keeps a partner over time keeps a Ref, never a raw
// pointer: once the partner is destroyed (at the end of the frame it was marked in) the Ref reads
// as empty, and a new object that reuses the slot is not mistaken for the old one.
#include <cstdint>
#include <vector>

#include "engine/assert.h"

namespace eng {

class Object;

/// Identity of a live engine object; slot 0 is never used, so a default id is empty.
struct ObjectId {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
  std::uint64_t Packed() const { return (std::uint64_t(generation) << 32) | slot; }
  static ObjectId FromPacked(std::uint64_t v) { return {std::uint32_t(v), std::uint32_t(v >> 32)}; }
};

/// The table behind every ObjectId. One per process: the game runs on one thread.
class ObjectTable {
 public:
  static ObjectId Acquire(Object* object);
  static void Release(ObjectId id);
  /// Every Ref read goes through here, many times a frame: kept inline.
  static Object* Lookup(ObjectId id) {
    if (id.slot == 0 || id.slot >= entries_.size()) return nullptr;
    const Entry& e = entries_[id.slot];
    return e.generation == id.generation ? e.object : nullptr;
  }

 private:
  struct Entry {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  static std::vector<Entry> entries_;  // slot 0 stays empty
  static std::vector<std::uint32_t> freeSlots_;
};

// Defined in this header, ahead of any object with static storage that could need them (such an
// object includes this header, so these are made first and go last).
inline std::vector<ObjectTable::Entry> ObjectTable::entries_ = std::vector<ObjectTable::Entry>(1);
inline std::vector<std::uint32_t> ObjectTable::freeSlots_;

/// Base of everything a Ref can point at (game objects and components).
class Object {
 public:
  Object() : id_(ObjectTable::Acquire(this)) {}
  virtual ~Object() { ObjectTable::Release(id_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ObjectId Id() const { return id_; }

 private:
  ObjectId id_;
};

/// Safe reference to a T; reads as null once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : id_(object ? object->Id() : ObjectId{}) {}
  T* get() const { return static_cast<T*>(ObjectTable::Lookup(id_)); }
  // Reaching through an empty ref is a fault in the caller (test with `if (ref)` first); a
  // release build reports it and goes on as before, there is no object to answer with.
  T* operator->() const {
    T* object = get();
    ENG_ASSERT(object != nullptr, "Ref dereferenced with no live object behind it");
    return object;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return id_ == other.id_; }
  ObjectId Id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  ObjectId id_;
};

}  // namespace eng
