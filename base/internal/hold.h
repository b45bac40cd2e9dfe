// A reference held for the length of a scope. Operations whose argument the
// receiver itself may hold (the only reference to a copy's source can be an
// element of the receiver) hold the argument while they change the receiver,
// so that it outlives the change; walks hold what they walk.
#pragma once

#include <vexbase/object.h>

namespace vexbase::detail {

class Hold {
 public:
  /// Takes a reference to \p o when it has counted references; an object
  /// made outside create (count -2 or 0) is left as it is, since a release
  /// would destroy it.
  explicit Hold(const ObjRef* o) : m_held(counted(o) ? const_cast<ObjRef*>(o) : nullptr) {
    if (m_held) retain(m_held);
  }
  ~Hold() {
    if (m_held) release(m_held);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  /// One reference more to \p o, which has counted references. The count
  /// is changed directly, without a virtual call: walks hold every block
  /// they visit.
  static void retain(ObjRef* o) { Peek::increment(o); }
  /// One reference less; only the last one goes through the virtual delRef,
  /// which destroys the object.
  static void release(ObjRef* o) {
    if (!Peek::decrementUnlessLast(o)) o->delRef();
  }

 private:
  struct Peek : ObjRef {
    static bool live(const ObjRef* o) { return (o->*(&Peek::hasRef))() != 0; }
    static void increment(ObjRef* o) { (o->*(&Peek::p_incrRefcnt))(); }
    // False, and no change, when the count is down to its last reference.
    static bool decrementUnlessLast(ObjRef* o) {
      if ((o->*(&Peek::nrefs))() <= 1) return false;
      (o->*(&Peek::p_decrRefcnt))();
      return true;
    }
  };
  static bool counted(const ObjRef* o) { return o && Peek::live(o); }

  ObjRef* m_held;
};

}  // namespace vexbase::detail
