// IObject: class queries, creation, identity order, copying and printing.
#include <vexbase/object.h>

#include <cstdint>

// Creates, copies, compares and describes objects, relying on class records for their types.
// Creation allocates through the record, sets the count to 1 and then runs dataInit; newObject
// turns a null result into createFailed. copyObject and deepCopy both make a fresh object of the
// receiver's class and then run its virtual copy step, so a subclass adds its fields by overriding
// copyFrom or deepCopyFrom.
VEXBASE_IMPLEMENT_CLASS(IObject, ObjRef);

IObject::~IObject() { IObject::clear(0); }

void IObject::clear(int) {}

void* IObject::del(int flag) {
  // The registrations go while the object is still whole; a flag of 0 only empties it, so they
  // stay.
  if (flag != 0) release();
  return ObjRef::del(flag);
}

// --- class queries -----------------------------------------------------------

CRuntimeClass* IObject::classOf() const { return GetRuntimeClass(); }

CRuntimeClass* IObject::superClass() const {
  const CRuntimeClass* c = GetRuntimeClass();
  // CObject's baseClass is a null function pointer, so it is tested before the call.
  return c->baseClass ? c->baseClass() : nullptr;
}

const char* IObject::className() const { return GetRuntimeClass()->className; }

int IObject::isKindOf(CRuntimeClass* c) const { return c && GetRuntimeClass()->isDerivedFrom(c) ? 1 : 0; }

int IObject::isKindOf(const IObject* o) const {
  return o && GetRuntimeClass()->isDerivedFrom(o->GetRuntimeClass()) ? 1 : 0;
}

IObject* IObject::castPtr(const CRuntimeClass* c) const {
  return c && GetRuntimeClass()->isDerivedFrom(c) ? const_cast<IObject*>(this) : nullptr;
}

IObject* IObject::typeSafeCast(const CRuntimeClass* c) const { return castPtr(c); }

IObject* IObject::typeSafeCast(const IObject* o, const CRuntimeClass* c) {
  return o ? o->castPtr(c) : nullptr;
}

// --- creation ----------------------------------------------------------------

IObject* IObject::createObject(CRuntimeClass* c) {
  // Only records of library objects give objects that can be counted.
  if (!c || !c->isDerivedFrom(&classIObject)) return nullptr;
  CObject* raw = c->createObject();
  if (!raw) return nullptr;
  IObject* obj = static_cast<IObject*>(raw);
  // The count must be 1 before dataInit runs, so that delRef in the handlers below drops the last
  // reference and destroys the object.
  obj->initNumRefs(1);
  try {
    obj->dataInit();
  } catch (IObjectError) {
    // A dataInit that cannot make its parts leaves no half-made object.
    obj->delRef();
    return nullptr;
  } catch (...) {
    obj->delRef();
    throw;
  }
  return obj;
}

IObject* IObject::newObject(CRuntimeClass* c) {
  IObject* obj = createObject(c);
  // A badSize thrown by dataInit also arrives here as null and leaves as createFailed.
  if (!obj) throw createFailed;
  return obj;
}

// --- root protocol -----------------------------------------------------------

int IObject::cmp(const IObject* other) const {
  const auto self = reinterpret_cast<std::uintptr_t>(this);
  const auto that = reinterpret_cast<std::uintptr_t>(other);
  return self < that ? -1 : (self > that ? 1 : 0);
}

const IObject* IObject::copyFrom(const IObject* src) {
  if (!src || !src->GetRuntimeClass()->isDerivedFrom(GetRuntimeClass())) return nullptr;
  // clear is virtual and may empty subclass fields, so an override that calls this must do so
  // before copying its own.
  if (nrefs() != 0) clear(1);
  return src;
}

const IObject* IObject::deepCopyFrom(const IObject* src) { return copyFrom(src); }

IObject* IObject::makeCopy(bool deep) const {
  IObject* copy = newObject(GetRuntimeClass());
  const IObject* ok = nullptr;
  try {
    ok = deep ? copy->deepCopyFrom(this) : copy->copyFrom(this);
  } catch (...) {
    // A creation error inside the copy step must not leak the half-made copy.
    copy->delRef();
    throw;
  }
  if (!ok) {
    copy->delRef();
    return nullptr;
  }
  return copy;
}

IObject* IObject::copyObject() const { return makeCopy(false); }
IObject* IObject::deepCopy() const { return makeCopy(true); }

IObject* IObject::copyTo(IObject* dst) const {
  // The base copyFrom returns its source, so success there gives the receiver, not dst.
  return dst ? const_cast<IObject*>(dst->copyFrom(this)) : nullptr;
}

IObject* IObject::deepCopyTo(IObject* dst) const {
  return dst ? const_cast<IObject*>(dst->deepCopyFrom(this)) : nullptr;
}

int IObject::isNil() const { return 0; }

void IObject::printString(CString& out) const { out = className(); }

void IObject::update(IObject*, void*) {}

void IObject::changedWith(void* arg) { changed(arg); }
void IObject::updateWith(IObject* changedObject, void* arg) { update(changedObject, arg); }
