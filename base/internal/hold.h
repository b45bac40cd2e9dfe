// A reference held for the length of a scope. Operations whose argument the
// receiver itself may hold (the only reference to a copy's source can be an
// element of the receiver) hold the argument while they change the receiver,
// so that it outlives the change.
#pragma once

#include <vexbase/object.h>

namespace vexbase::detail {

class Hold {
 public:
  /// Takes a reference to \p o when it has counted references; an object
  /// made outside create (count -2 or 0) is left as it is, since a release
  /// would destroy it.
  explicit Hold(const ObjRef* o) : m_held(counted(o) ? const_cast<ObjRef*>(o) : nullptr) {
    if (m_held) m_held->newRef();
  }
  ~Hold() {
    if (m_held) m_held->delRef();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  struct Peek : ObjRef {
    static bool live(const ObjRef* o) { return (o->*(&Peek::hasRef))() != 0; }
  };
  static bool counted(const ObjRef* o) { return o && Peek::live(o); }

  ObjRef* m_held;
};

}  // namespace vexbase::detail
