// vexbase::Ref<T>: an owning handle that holds one reference to a library
// object and drops it when it goes.
#pragma once

#include <vexbase/object.h>

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace vexbase {

/// Holds one reference to a T (a library class). A handle is made from a raw
/// pointer only by saying what happens to the caller's reference:
/// Ref<T>::adopt(p) takes it over (the reference create returned),
/// Ref<T>::retain(p) adds one of its own (a borrowed pointer). Both give an
/// empty handle for null. Like the objects, a handle is used by one thread
/// at a time.
template <class T>
class Ref {
  template <class U>
  using Convertible = typename std::enable_if<std::is_convertible<U*, T*>::value>::type;

 public:
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}  // NOLINT: an empty handle, like a null pointer
  Ref(const Ref& o) noexcept : m_p(o.m_p) { retainHeld(); }
  Ref(Ref&& o) noexcept : m_p(o.release()) {}
  /// A Ref<Derived> converts to a Ref<Base>: copying adds a reference,
  /// moving takes the other handle's.
  template <class U, class = Convertible<U>>
  Ref(const Ref<U>& o) noexcept : m_p(o.get()) {  // NOLINT: implicit like T*
    retainHeld();
  }
  template <class U, class = Convertible<U>>
  Ref(Ref<U>&& o) noexcept : m_p(o.release()) {}  // NOLINT: implicit like T*
  ~Ref() { ObjRef::delRef(m_p); }

  /// Copy, move and converting assignment: the new object gains its
  /// reference before the old one loses this handle's, so assigning the
  /// object already held changes nothing.
  Ref& operator=(Ref o) noexcept {
    swap(o);
    return *this;
  }

  /// Takes over the caller's reference to \p p (null: an empty handle).
  static Ref adopt(T* p) noexcept {
    Ref r;
    r.m_p = p;
    return r;
  }
  /// Adds a reference of the handle's own to \p p (null: an empty handle).
  static Ref retain(T* p) noexcept {
    Ref r;
    r.m_p = p;
    r.retainHeld();
    return r;
  }

  /// Drops the held reference; the handle becomes empty.
  void reset() noexcept { ObjRef::delRef(m_p); }
  /// Hands the held reference to the caller; the handle becomes empty.
  T* release() noexcept { return std::exchange(m_p, nullptr); }
  /// Exchanges the held objects; no count changes.
  void swap(Ref& o) noexcept { std::swap(m_p, o.m_p); }
  friend void swap(Ref& a, Ref& b) noexcept { a.swap(b); }

  T* get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  T& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }

 private:
  void retainHeld() noexcept {
    if (m_p) m_p->newRef();
  }

  T* m_p = nullptr;
};

/// A new T made by T::create(args...), its creation reference adopted; an
/// empty handle when create answers null. What create throws passes on.
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
  return Ref<T>::adopt(T::create(std::forward<Args>(args)...));
}

// Handles compare by the identity of the objects they hold (an empty handle
// holds null), never by the objects' cmp.
template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) noexcept {
  return static_cast<const ObjRef*>(a.get()) == static_cast<const ObjRef*>(b.get());
}
template <class T, class U>
bool operator!=(const Ref<T>& a, const Ref<U>& b) noexcept {
  return !(a == b);
}
template <class T, class U>
bool operator<(const Ref<T>& a, const Ref<U>& b) noexcept {
  return std::less<const ObjRef*>()(a.get(), b.get());
}
template <class T>
bool operator==(const Ref<T>& a, std::nullptr_t) noexcept {
  return !a;
}
template <class T>
bool operator==(std::nullptr_t, const Ref<T>& a) noexcept {
  return !a;
}
template <class T>
bool operator!=(const Ref<T>& a, std::nullptr_t) noexcept {
  return static_cast<bool>(a);
}
template <class T>
bool operator!=(std::nullptr_t, const Ref<T>& a) noexcept {
  return static_cast<bool>(a);
}

}  // namespace vexbase

namespace std {
/// Hashes a handle by the identity of the object it holds.
template <class T>
struct hash<vexbase::Ref<T>> {
  size_t operator()(const vexbase::Ref<T>& r) const noexcept { return hash<const ObjRef*>()(r.get()); }
};
}  // namespace std
