// The object model of vexbase: reference counting (ObjRef), the root object
// protocol (IObject), the class macros and the creation error type.
//
// Threads: the library has no locks. An object, and everything it holds, is
// used by one thread at a time; nothing that is changed may be shared, and
// that includes the counts (plain 16-bit values) of shared elements. Objects
// that share nothing may be used in separate threads at once. The state
// every thread shares is process-wide: the class records (registered once,
// at load, then only read), the nil singleton (made by the first
// getNilObject: make it before the threads start) and the dependents
// registry (IObject::m_Dependents, m_DependsOn). Once any object has had a
// dependent, every object's last delRef looks itself up there, so a program
// that uses dependents uses the library from one thread at a time.
//
// Errors: operations that make objects throw IObjectError by value when
// memory runs out (each says so below); IObjectError is a plain enumeration,
// not a std::exception, so catch it by name. CString operations throw
// CException* instead.
#pragma once

#include <vexbase/export.h>
#include <vexbase/framework.h>

#include <cstddef>
#include <new>

class Dictionary;
class IndexedCollection;

/// Thrown by value when creation fails. Not derived from std::exception:
/// catch (IObjectError e) or catch (...).
enum IObjectError {
  createFailed = 0,  ///< a class record could not make the object
  badSize = 1,       ///< a size argument below 1
};

/// Class body part of an abstract library class: its record (`class` +
/// Name), the virtual GetRuntimeClass and the base-class function.
#define VEXBASE_DECLARE_ABSTRACT_CLASS(Name)       \
 public:                                           \
  static CRuntimeClass class##Name;                \
  CRuntimeClass* GetRuntimeClass() const override; \
                                                   \
 protected:                                        \
  static CRuntimeClass* _GetBaseClass();           \
                                                   \
 public:

/// Class body part of a library class that can be created by class: as
/// above, plus the construct function that VEXBASE_IMPLEMENT_CREATABLE_CLASS
/// defines.
#define VEXBASE_DECLARE_CLASS(Name)    \
  VEXBASE_DECLARE_ABSTRACT_CLASS(Name) \
  static void Construct(void* p);

#define VEXBASE_IMPLEMENT_CLASS_RECORD_(Name, Base, ctor)                                            \
  CRuntimeClass* Name::_GetBaseClass() { return &Base::class##Base; }                                \
  CRuntimeClass Name::class##Name = {                                                                \
      #Name, static_cast<std::int32_t>(sizeof(Name)), 0xFFFFu, ctor, &Name::_GetBaseClass, nullptr}; \
  CRuntimeClass* Name::GetRuntimeClass() const { return &Name::class##Name; }                        \
  static const ::vexbase::ClassRegistrar vexbaseRegistrar_##Name(&Name::class##Name)

/// Source-file part of an abstract class (no construct function).
#define VEXBASE_IMPLEMENT_CLASS(Name, Base) VEXBASE_IMPLEMENT_CLASS_RECORD_(Name, Base, nullptr)

/// Source-file part of a class that can be created by class: the record's
/// construct function runs the default constructor.
#define VEXBASE_IMPLEMENT_CREATABLE_CLASS(Name, Base) \
  void Name::Construct(void* p) {                     \
    if (p) ::new (p) Name;                            \
  }                                                   \
  VEXBASE_IMPLEMENT_CLASS_RECORD_(Name, Base, &Name::Construct)

namespace vexbase {
/// Enters a class record in the list of run-time classes at load time.
struct ClassRegistrar {
  explicit ClassRegistrar(CRuntimeClass* c) { CRuntimeClass::registerClass(c); }
};
}  // namespace vexbase

/// Reference-counted base of every library object. Objects are released with
/// delRef; the last release destroys them through del.
class VEXBASE_API ObjRef : public CObject {
  VEXBASE_DECLARE_ABSTRACT_CLASS(ObjRef)

  /// Drops one reference; destroys the object when none remains. Returns null.
  virtual void* delRef();
  /// Releases what the object holds; with \p flag set, through all its classes.
  virtual void clear(int flag) = 0;
  /// Sets a freshly created object's initial state; 1 on success.
  virtual int dataInit();
  /// \p flag 0: empties the object (clear(1)); otherwise destroys it. Returns null.
  virtual void* del(int flag);
  /// Adds one reference; returns the receiver.
  virtual ObjRef* newRef();

  /// The largest count. A count that reaches it stays there: the object then
  /// lives to the end of the process.
  /// (An enumerator, not a static data member: it needs no storage that a
  /// DLL would have to export.)
  enum : short { pinnedCount = 32767 };

  /// When \p p is not null, p := p->delRef() (so \p p ends null).
  static void delRef(ObjRef*& p);
  /// The same for a pointer to any library class.
  template <class T>
  static void delRef(T*& p) {
    if (p) p = static_cast<T*>(static_cast<ObjRef*>(p)->delRef());
  }

 protected:
  ObjRef(short n = refCntInit);
  ObjRef(const ObjRef&);
  ~ObjRef() override;
  /// Copies \p src's count (self-assignment changes nothing).
  ObjRef& operator=(const ObjRef& src);

  int hasRef() const { return m_refCnt > 0 ? 1 : 0; }
  short nrefs() const { return m_refCnt; }
  short initNumRefs(short n) { return m_refCnt = n; }
  /// Adds one to the count, which stops at pinnedCount. Returns the count.
  short p_incrRefcnt() {
    if (m_refCnt != pinnedCount) ++m_refCnt;
    return m_refCnt;
  }
  /// Decrements a positive count; never destroys. Returns the count.
  short p_decrRefcnt();
  static void s_incrRefcnt(ObjRef* p);
  static void s_decrRefcnt(ObjRef* p);

 private:
  short m_refCnt;
  /// Default constructor argument; a value other than -2 applies to one
  /// construction only.
  static short refCntInit;
};

/// Root of every library class: comparison, copying, printing, the nil test,
/// class queries and change notification to dependents.
class VEXBASE_API IObject : public ObjRef {
  VEXBASE_DECLARE_ABSTRACT_CLASS(IObject)

  void clear(int flag) override;
  /// Drops the object's dependency registrations before destroying it.
  void* del(int flag) override;

  /// Identity order: compares addresses as unsigned numbers (-1, 0, 1).
  virtual int cmp(const IObject* other) const;
  /// Empties the receiver and copies \p src into it. \p src must be of the
  /// receiver's class or derived from it; otherwise null and no change.
  virtual const IObject* copyFrom(const IObject* src);
  /// A new object of the receiver's class, deep-copied from it (caller owns).
  /// Throws createFailed when an object cannot be made.
  virtual IObject* deepCopy() const;
  /// Like copyFrom, but held objects are replaced by copies of them. In a
  /// class that holds objects, throws createFailed when a copy cannot be made.
  virtual const IObject* deepCopyFrom(const IObject* src);
  /// 1 only for the nil object.
  virtual int isNil() const;
  /// \p out := the receiver's class name.
  virtual void printString(CString& out) const;
  /// Calls update(receiver, arg) on every dependent in registration order.
  /// Throws createFailed when the list of dependents cannot be made.
  virtual void changed(void* arg);
  /// Notification from a model the receiver depends on; ignored here.
  virtual void update(IObject* changedObject, void* arg);

  // Class queries.
  CRuntimeClass* classOf() const;
  CRuntimeClass* superClass() const;
  const char* className() const;
  int isKindOf(CRuntimeClass* c) const;
  int isKindOf(const IObject* o) const;
  /// A null argument fails the test (and picks neither form above).
  int isKindOf(std::nullptr_t) const { return 0; }
  IObject* castPtr(const CRuntimeClass* c) const;
  IObject* typeSafeCast(const CRuntimeClass* c) const;
  static IObject* typeSafeCast(const IObject* o, const CRuntimeClass* c);

  // Copies.
  /// A new object of the receiver's class made equal with copyFrom; null when
  /// the copy step fails; throws createFailed when no object can be made.
  IObject* copyObject() const;
  /// dst->copyFrom(receiver) (null for a null \p dst); throws what that
  /// copyFrom throws.
  IObject* copyTo(IObject* dst) const;
  /// dst->deepCopyFrom(receiver), the same way.
  IObject* deepCopyTo(IObject* dst) const;

  // Change notification and dependents.
  /// changed(arg); throws as that does.
  void changedWith(void* arg);
  void updateWith(IObject* changedObject, void* arg);
  /// Registers \p d as a dependent of the receiver; returns \p d, or null for
  /// a null argument, tree nodes and IPointers. Creation errors are swallowed.
  IObject* addDependent(const IObject* d) const;
  /// Removes \p d from the receiver's dependents; returns the receiver.
  /// Throws createFailed when its lookup keys cannot be made.
  IObject* removeDependent(const IObject* d) const;
  /// m->addDependent(receiver).
  void dependsOn(const IObject* m) const;
  /// m->removeDependent(receiver); throws as that does.
  void stopDependingOn(const IObject* m) const;
  /// A new OrderedCollection of the receiver's dependents, or null when the
  /// receiver has no entry in the registry. Throws createFailed when the
  /// collection cannot be made.
  IndexedCollection* dependents() const;
  /// A new OrderedCollection of the models the receiver depends on, or null.
  /// Throws createFailed when the collection cannot be made.
  IndexedCollection* isDependentOn() const;
  /// Removes the receiver from the registry entirely.
  void release() const;

 protected:
  IObject() = default;
  IObject(const IObject&) = default;
  IObject& operator=(const IObject&) = default;
  ~IObject() override;

  /// The common start of every create: makes an object of class \p c through
  /// its record (throws createFailed when none can be made), gives it its
  /// first reference (count 1) and runs its dataInit().
  static IObject* newObject(CRuntimeClass* c);

  /// Registry: model -> dependents, dependent -> models (IPointer keys).
  static Dictionary* m_Dependents;
  static Dictionary* m_DependsOn;

 private:
  /// Like newObject, but returns null instead of throwing.
  static IObject* createObject(CRuntimeClass* c);
  IObject* makeCopy(bool deep) const;
  void releaseHelper1(Dictionary* own, Dictionary* other) const;
  void releaseHelper2(Dictionary* d) const;
  static void releaseAllDependencies();
};
