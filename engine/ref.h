// Intrusive reference counting. A new Ref starts with count 1 and is put in the per-frame
// autorelease pool by the `create` factories, so a node made and never added is freed at the
// end of the frame. Main thread only.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace eng {

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain() { ++refCount_; }
  void release();      // deletes at zero
  Ref* autorelease();  // released once when the pool is drained (end of frame)
  int getReferenceCount() const { return refCount_; }

 protected:
  Ref() = default;

 private:
  int refCount_ = 1;
};

// Drained by the director after every frame, and by tests through the harness.
class AutoreleasePool {
 public:
  static AutoreleasePool& instance();
  void add(Ref* r) { objects_.push_back(r); }
  void drain();  // releases every pooled object once; objects pooled while draining wait
  size_t size() const { return objects_.size(); }

 private:
  std::vector<Ref*> objects_;
};

// Owning smart pointer for engine internals and tests (retains on copy, releases on reset).
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) {
    if (p_) p_->retain();
  }  // NOLINT: implicit by design
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~RefPtr() {
    if (p_) p_->release();
  }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_) {
      p_->release();
      p_ = nullptr;
    }
  }

 private:
  T* p_ = nullptr;
};

// Allocates without throwing, runs init(args...), autoreleases; null (and nothing leaked)
// when allocation or init fails. The pattern behind every `create` in the engine.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
  T* obj = new (std::nothrow) T();
  if (!obj) return nullptr;
  if (!obj->init(std::forward<Args>(args)...)) {
    delete obj;
    return nullptr;
  }
  obj->autorelease();
  return obj;
}

}  // namespace eng
