#include "engine/ref.h"

namespace eng {

ObjectId ObjectTable::Acquire(Object* object) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
  }
  entries_[slot].object = object;
  return {slot, entries_[slot].generation};
}

void ObjectTable::Release(ObjectId id) {
  // Each object releases its own id once, from its destructor: anything else is a fault.
  const bool held = id.slot != 0 && id.slot < entries_.size() && entries_[id.slot].generation == id.generation;
  if (!ENG_ASSERT(held, "an object id released that is not held")) return;
  entries_[id.slot].object = nullptr;
  ++entries_[id.slot].generation;
  freeSlots_.push_back(id.slot);
}

}  // namespace eng
