/*
 * Counts references down to self-deletion and keeps the releases that are owed at the next drain.
 */
#include "engine/ref.h"

#include <cassert>
#include <new>

namespace eng {

Ref::~Ref() = default;

void Ref::release() {
  assert(refCount_ > 0);
  if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::instance().add(this);
  return this;
}

AutoreleasePool& AutoreleasePool::instance() {
  static AutoreleasePool pool;
  return pool;
}

void AutoreleasePool::drain() {
  std::vector<Ref*> batch;
  // Emptied before the loop, because a destructor run below may pool more objects and would
  // invalidate the iteration.
  batch.swap(objects_);
  for (Ref* r : batch) r->release();
}

}  // namespace eng
