// Value objects: NilObject, Integer, IPointer and Association.
#include <vexbase/values.h>

#include <cstdint>

#include "hold.h"
#include "speed_paths.h"

#include <new>

namespace {

// Counted store: take the new reference first, so storing the object already
// held leaves its count unchanged.
void countedStore(IObject*& slot, IObject* n) {
  if (n) n->newRef();
  if (slot) slot->delRef();
  slot = n;
}

void drop(IObject*& slot) { ObjRef::delRef(slot); }

}  // namespace

// --- NilObject ---------------------------------------------------------------

VEXBASE_IMPLEMENT_CREATABLE_CLASS(NilObject, IObject);

const IObject* NilObject::theNilObject = nullptr;

NilObject::~NilObject() {
  // Only the singleton's own destruction forgets it; a copy leaves it alone.
  if (theNilObject == this) theNilObject = nullptr;
}

int NilObject::isNil() const { return 1; }

const IObject* NilObject::getNilObject() { return theNilObject ? theNilObject : makeNilObject(); }

// The singleton's reference belongs to the library: its count is pinned, so
// no caller's release destroys it.
const IObject* NilObject::makeNilObject() {
  NilObject* nil = create();
  nil->initNumRefs(pinnedCount);
  theNilObject = nil;
  return theNilObject;
}

NilObject* NilObject::create() { return static_cast<NilObject*>(newObject(&classNilObject)); }

// --- Integer -----------------------------------------------------------------

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Integer, IObject);

Integer::~Integer() { Integer::clear(0); }

Integer* Integer::create(int v) {
  auto* obj = static_cast<Integer*>(newObject(&classInteger));
  obj->setValue(v);
  return obj;
}

int Integer::dataInit() {
  const int ok = IObject::dataInit();
  if (ok) m_value = 0;
  return ok;
}

void Integer::clear(int flag) {
  m_value = 0;
  if (flag != 0) IObject::clear(flag);
}

// An operand that is exactly an Integer passes the kind-of test, so it is
// answered before that walk up the class chain.
// WARNING: performance-critical (btree_bench add and find, dictionary_bench atPut and atGet).
int Integer::cmp(const IObject* other) const {
  if (!other) return 1;
  if (!vexbase::detail::isExactly<Integer>(other) && !other->isKindOf(&classInteger)) return 1;
  return vexbase::detail::integerDifference(m_value, static_cast<const Integer*>(other)->m_value);
}

const IObject* Integer::copyFrom(const IObject* src) {
  const IObject* r = IObject::copyFrom(src);
  if (r) m_value = static_cast<const Integer*>(src)->m_value;
  return r;
}

const IObject* Integer::deepCopyFrom(const IObject* src) {
  const IObject* r = IObject::deepCopyFrom(src);
  if (r) m_value = static_cast<const Integer*>(src)->m_value;
  return r;
}

void Integer::printString(CString& out) const { out.Format("%d", static_cast<int>(m_value)); }

Integer& Integer::operator=(const Integer& src) {
  copyFrom(&src);
  return *this;
}

// --- IPointer ----------------------------------------------------------------

VEXBASE_IMPLEMENT_CREATABLE_CLASS(IPointer, IObject);

IPointer::~IPointer() { IPointer::clear(0); }

IPointer* IPointer::create(const IObject* p) {
  auto* obj = static_cast<IPointer*>(newObject(&classIPointer));
  obj->setObject(p);
  return obj;
}

int IPointer::dataInit() {
  IObject::dataInit();
  m_object = nullptr;
  return 1;
}

void IPointer::clear(int flag) {
  m_object = nullptr;
  if (flag != 0) IObject::clear(flag);
}

int IPointer::cmp(const IObject* other) const {
  const IObject* target = other;
  if (other && other->isKindOf(&classIPointer)) target = static_cast<const IPointer*>(other)->m_object;
  const auto self = reinterpret_cast<std::uintptr_t>(m_object);
  const auto that = reinterpret_cast<std::uintptr_t>(target);
  return self < that ? -1 : (self > that ? 1 : 0);
}

void IPointer::printString(CString& out) const {
  if (m_object) m_object->printString(out);
}

// --- Association -------------------------------------------------------------

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Association, IObject);

Association::Association(const Association& src) : IObject(src) { init(src.m_key, src.m_value); }

Association::~Association() { Association::clear(0); }

// The creation protocol written out for the association's own record, whose
// construct function and size are Association's and never change: the
// record's create-object (the allocation hook asked first, null: throws
// createFailed) without its indirect construct call, and count 1. dataInit
// is Association's own, which drops a key and value that a new association
// does not have, so it is not called; init cannot fail.
// WARNING: performance-critical (dictionary_bench atPut).
Association* Association::create(IObject* k, IObject* v) {
  void* raw = vexbase::detail::objectMemory(sizeof(Association));
  if (!raw) throw createFailed;
  auto* obj = ::new (raw) Association;  // sets fields only, cannot throw
  obj->initNumRefs(1);
  obj->init(k, v);
  return obj;
}

int Association::init(IObject* k, IObject* v) {
  countedStore(m_key, k);
  countedStore(m_value, v);
  return 1;
}

Association* Association::putKey(IObject* k) {
  countedStore(m_key, k);
  return this;
}

Association* Association::putValue(IObject* v) {
  countedStore(m_value, v);
  return this;
}

int Association::dataInit() {
  drop(m_key);
  drop(m_value);
  return 1;
}

void Association::clear(int flag) {
  drop(m_key);
  drop(m_value);
  if (flag != 0) IObject::clear(flag);
}

int Association::cmp(const IObject* other) const {
  const bool isAssociation = other && other->GetRuntimeClass() == &classAssociation;
  return vexbase::detail::compareKey(m_key, vexbase::detail::associationOperand(other, isAssociation));
}

// The source is held for the copy: it may be this association's own key or
// value, which the clearing releases.
const IObject* Association::copyFrom(const IObject* src) {
  const vexbase::detail::Hold keep(src);
  if (!IObject::copyFrom(src)) return nullptr;
  const auto* a = static_cast<const Association*>(src);
  countedStore(m_key, a->m_key);
  countedStore(m_value, a->m_value);
  return src;
}

const IObject* Association::deepCopyFrom(const IObject* src) {
  const vexbase::detail::Hold keep(src);
  if (!IObject::deepCopyFrom(src)) return nullptr;
  const auto* a = static_cast<const Association*>(src);
  // Replace each shared object by a copy, taking over the copy's reference.
  for (auto [mine, theirs] : {std::pair{&m_key, a->m_key}, std::pair{&m_value, a->m_value}}) {
    IObject* copy = theirs ? theirs->copyObject() : nullptr;
    drop(*mine);
    *mine = copy;
    if (theirs && !copy) return nullptr;
  }
  return src;
}

Association& Association::operator=(const Association& src) {
  copyFrom(&src);
  return *this;
}
