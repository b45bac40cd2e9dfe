// vexbase::Ref<T>: an owning handle that holds one reference to a library
// object and drops it when it goes.
#pragma once

#include <vexbase/object.h>

#include <utility>

namespace vexbase {

/// Holds one reference to a T (a library class) by the counted-store rule.
/// Ref(p) adds a reference of its own; Ref<T>::adopt(p) takes over one the
/// caller already owns, such as the reference returned by create.
template <class T>
class Ref {
public:
  Ref() = default;
  explicit Ref(T* p) { reset(p); }
  Ref(const Ref& o) { reset(o.m_p); }
  Ref(Ref&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~Ref() { ObjRef::delRef(m_p); }

  Ref& operator=(const Ref& o) {
    reset(o.m_p);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      ObjRef::delRef(m_p);
      m_p = std::exchange(o.m_p, nullptr);
    }
    return *this;
  }

  /// Takes over the caller's reference to \p p.
  static Ref adopt(T* p) {
    Ref r;
    r.m_p = p;
    return r;
  }

  /// Counted store of \p p: reference the new object, then drop the old one.
  void reset(T* p = nullptr) {
    if (p)
      p->newRef();
    T* old = std::exchange(m_p, p);
    ObjRef::delRef(old);
  }

  /// Hands the held reference to the caller; the handle becomes empty.
  T* release() { return std::exchange(m_p, nullptr); }

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }

private:
  T* m_p = nullptr;
};

}  // namespace vexbase
