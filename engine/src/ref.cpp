/*
 * Hands out slot-and-generation ids for objects, so an id kept after its object's release looks up
 * as null instead of finding the slot's next owner. Freed slots are reused before the table grows.
 */
#include "engine/ref.h"

namespace eng {

std::vector<ObjectTable::Entry>& ObjectTable::Entries() {
  static std::vector<Entry> entries(1);  // slot 0 stays empty
  return entries;
}

std::vector<std::uint32_t>& ObjectTable::FreeSlots() {
  static std::vector<std::uint32_t> slots;
  return slots;
}

ObjectId ObjectTable::Acquire(Object* object) {
  auto& entries = Entries();
  auto& free = FreeSlots();
  std::uint32_t slot;
  if (!free.empty()) {
    slot = free.back();
    free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(entries.size());
    entries.emplace_back();
  }
  entries[slot].object = object;
  return {slot, entries[slot].generation};
}

void ObjectTable::Release(ObjectId id) {
  auto& entries = Entries();
  if (id.slot == 0 || id.slot >= entries.size() || entries[id.slot].generation != id.generation) return;
  entries[id.slot].object = nullptr;
  // This makes old ids stale: {3, 7} no longer matches once slot 3 holds generation 8. A second
  // Release of it returns early, so the slot is not queued twice.
  ++entries[id.slot].generation;
  FreeSlots().push_back(id.slot);
}

Object* ObjectTable::Lookup(ObjectId id) {
  auto& entries = Entries();
  if (id.slot == 0 || id.slot >= entries.size()) return nullptr;
  const Entry& e = entries[id.slot];
  return e.generation == id.generation ? e.object : nullptr;
}

}  // namespace eng
