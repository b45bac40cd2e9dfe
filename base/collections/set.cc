// Set over an IdentityDictionary mapping each element to itself. A set
// without a dictionary (a copy, or one made by its class record alone)
// answers as empty and adds nothing.
#include <vexbase/set.h>

#include <vexbase/dictionary.h>
#include <vexbase/values.h>

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Set, AbSet);

Set::Set() = default;

Set::~Set() { Set::clear(0); }

Set* Set::create() {
  auto* s = static_cast<Set*>(newObject(&classSet));
  int ok = 0;
  try {
    ok = s->init();
  } catch (...) {
    s->delRef();
    throw;
  }
  if (ok == 0) {
    s->delRef();
    return nullptr;
  }
  return s;
}

int Set::init() {
  setContents(IdentityDictionary::create());
  return getContents() != nullptr ? 1 : 0;
}

int Set::dataInit() { return 1; }

void Set::clear(int flag) {
  if (flag != 0) AbSet::clear(flag);
  delContents();
}

IdentityDictionary* Set::dict() const { return static_cast<IdentityDictionary*>(getContents()); }

IObject* Set::add(IObject* obj) {
  IdentityDictionary* d = dict();
  if (d == nullptr) return nullptr;
  // null when the element cannot be stored (while a walk of the set runs)
  return d->atPut(obj, obj) == obj ? obj : nullptr;
}

IObject* Set::eachDo(DoFunc fn, void* data) const {
  IdentityDictionary* d = dict();
  return d != nullptr ? d->eachDo(fn, data) : nullptr;
}

int Set::includes(const IObject* obj) const {
  IdentityDictionary* d = dict();
  return d != nullptr ? d->includesKey(obj) : 0;
}

IObject* Set::remove(const IObject* obj) {
  IdentityDictionary* d = dict();
  return d != nullptr ? d->removeKey(obj) : nullptr;
}

Collection* Set::removeAll(const Collection* c) {
  IdentityDictionary* d = dict();
  if (d == nullptr) return nullptr;
  // Every element of the set itself is an element: that empties it.
  return d->removeAll(c == this ? nullptr : c);
}

long Set::size() const {
  IdentityDictionary* d = dict();
  return d != nullptr ? d->size() : 0;
}
