// Dictionary and IdentityDictionary over a Btree of Associations.
#include <vexbase/dictionary.h>

#include <cstdint>

#include <vexbase/btree.h>
#include <vexbase/growarray.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include "hold.h"
#include "btree_internal.h"
#include "speed_paths.h"

VEXBASE_IMPLEMENT_CREATABLE_CLASS(Dictionary, AbSet);
VEXBASE_IMPLEMENT_CREATABLE_CLASS(IdentityDictionary, Dictionary);

using vexbase::Ref;
using vexbase::detail::Hold;

namespace {

// The tree holds associations; anything else found in it (put there
// through associations()) is treated as absent.
// An exact Association (every entry atPut makes) is answered before the
// kind-of walk, which it passes.
// WARNING: performance-critical (dictionary_bench atGet).
Association* asAssociation(IObject* e) {
  if (e == nullptr) return nullptr;
  if (!vexbase::detail::isExactly<Association>(e) && e->isKindOf(&Association::classAssociation) == 0)
    return nullptr;
  return static_cast<Association*>(e);
}

// The key an identity tree compares: an association's key, or a bare key.
const IObject* identityKeyOf(const IObject* e) {
  const Association* a = asAssociation(const_cast<IObject*>(e));
  return a != nullptr ? a->key() : e;
}

// Compare function of an identity dictionary's tree: the node's key against
// the other node's key (while inserting) or a bare key (while searching),
// as unsigned addresses.
int identityKeyCmp(const BtreeNode* node, const IObject* other, void*) {
  auto mine = reinterpret_cast<std::uintptr_t>(identityKeyOf(node->value()));
  const IObject* x = other;
  if (other != nullptr && other->isKindOf(&IdentityBtreeNode::classIdentityBtreeNode))
    x = identityKeyOf(static_cast<const BtreeNode*>(other)->value());
  auto theirs = reinterpret_cast<std::uintptr_t>(x);
  return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// Calls the user's function with one part of each association.
struct PartWalk {
  DoFunc fn;
  void* data;
};

IObject* valueStep(IObject* e, void* data) {
  auto* w = static_cast<PartWalk*>(data);
  Association* a = asAssociation(e);
  return a != nullptr ? w->fn(a->value(), w->data) : nullptr;
}

IObject* keyStep(IObject* e, void* data) {
  auto* w = static_cast<PartWalk*>(data);
  Association* a = asAssociation(e);
  return a != nullptr ? w->fn(a->key(), w->data) : nullptr;
}

IObject* assocStep(IObject* e, void* data) {
  auto* w = static_cast<PartWalk*>(data);
  Association* a = asAssociation(e);
  return a != nullptr ? w->fn(a, w->data) : nullptr;
}

// Stops at the first association whose stored value equals the argument.
IObject* valueMatchStep(IObject* e, void* data) {
  Association* a = asAssociation(e);
  if (a == nullptr || a->value() == nullptr) return nullptr;
  return a->value()->cmp(static_cast<const IObject*>(data)) == 0 ? a : nullptr;
}

IObject* addKeyStep(IObject* e, void* data) {
  Association* a = asAssociation(e);
  if (a != nullptr) static_cast<GrowArray*>(data)->add(a->key());
  return nullptr;
}

}  // namespace

// --- Dictionary -----------------------------------------------------------

Dictionary::Dictionary() = default;

Dictionary::~Dictionary() { Dictionary::clear(0); }

// The tree is made by dataInit; a failure to make it destroys the half-made
// dictionary inside object creation, and create throws createFailed.
Dictionary* Dictionary::create() { return static_cast<Dictionary*>(newObject(&classDictionary)); }

Btree* Dictionary::tree() const { return static_cast<Btree*>(getContents()); }

Btree* Dictionary::newTree() const {
  if (!isKindOf(&IdentityDictionary::classIdentityDictionary)) return Btree::create();
  IdentityBtree* t = IdentityBtree::create();
  if (t != nullptr) t->putCmpFunc(identityKeyCmp);
  return t;
}

// The new tree is made before the old one is dropped, so a createFailed from
// making it passes to the caller with the dictionary unchanged.
int Dictionary::dataInit() {
  if (AbSet::dataInit() == 0) return 0;
  setContents(Btree::create());
  return tree() != nullptr ? 1 : 0;
}

void Dictionary::clear(int flag) {
  delContents();
  zeroElementCount();
  if (flag != 0) AbSet::clear(flag);
}

// Only an exact Association with a key goes in: a keyless one could not be
// compared with the others.
IObject* Dictionary::add(IObject* obj) {
  Btree* t = tree();
  if (obj == nullptr || obj->GetRuntimeClass() != &Association::classAssociation || t == nullptr)
    return nullptr;
  if (static_cast<Association*>(obj)->key() == nullptr) return nullptr;
  return t->add(obj) != nullptr ? obj : nullptr;
}

Association* Dictionary::associationAt(const IObject* key) const {
  Btree* t = tree();
  if (t == nullptr || key == nullptr) return nullptr;
  return asAssociation(t->find(key));
}

IObject* Dictionary::atGet(const IObject* key) const {
  Association* a = associationAt(key);
  return a != nullptr ? a->value() : nullptr;
}

IObject* Dictionary::at(const IObject* key) const { return atGet(key); }

// A dictionary and tree of the library's own classes insert a new key with
// one descent that finds or inserts: the same comparisons' results, shape,
// counts and ChangeData as find followed by add, with half the comparisons.
// WARNING: performance-critical (dictionary_bench atPut).
// Exactness is asked of the dynamic class, not of the class record, so that
// a subclass without a record of its own, which may override add, keeps it.
bool Dictionary::insertsDirectly(const Btree* t) const {
  using vexbase::detail::isExactly;
  return (isExactly<Dictionary>(this) || isExactly<IdentityDictionary>(this)) &&
         (isExactly<Btree>(t) || isExactly<IdentityBtree>(t));
}

IObject* Dictionary::atPut(const IObject* key, IObject* value) {
  if (key == nullptr) return nullptr;
  Btree* t = tree();
  Association* a = nullptr;
  if (t != nullptr && !BtreeWalkGuard::walking(t) && insertsDirectly(t)) {
    bool inserted = false;
    IObject* found = BtreeInternals::findOrInsert(
        *t, key, [&] { return Association::create(const_cast<IObject*>(key), value); }, inserted);
    if (inserted) return value;
    if (found == nullptr) return nullptr;
    // The association found takes the value below; when something else than
    // an association holds the key, the general path runs.
    a = asAssociation(found);
  }
  if (a == nullptr) a = associationAt(key);
  if (a != nullptr) {
    a->newRef();  // held while the value is replaced
    a->putValue(value);
    a->delRef();
    return value;
  }
  // A dictionary without a tree, or one whose tree is being walked, cannot
  // store a new key: that answers null rather than value.
  if (tree() == nullptr || BtreeWalkGuard::walking(tree())) return nullptr;
  a = Association::create(const_cast<IObject*>(key), value);
  IObject* stored = nullptr;
  try {
    stored = add(a);
  } catch (...) {
    a->delRef();
    throw;
  }
  a->delRef();
  return stored != nullptr ? value : nullptr;
}

int Dictionary::includesKey(const IObject* key) const { return atGet(key) != nullptr ? 1 : 0; }

int Dictionary::includes(const IObject* value) const {
  Btree* t = tree();
  if (t == nullptr) return 0;
  return t->eachDo(valueMatchStep, const_cast<IObject*>(value)) != nullptr ? 1 : 0;
}

const IObject* Dictionary::keyAtValue(const IObject* value) const {
  Btree* t = tree();
  if (t == nullptr) return nullptr;
  Association* a = asAssociation(t->eachDo(valueMatchStep, const_cast<IObject*>(value)));
  return a != nullptr ? a->key() : nullptr;
}

IObject* Dictionary::eachDo(DoFunc fn, void* data) const {
  Btree* t = tree();
  if (t == nullptr || fn == nullptr) return nullptr;
  PartWalk w{fn, data};
  return t->eachDo(valueStep, &w);
}

IObject* Dictionary::keysDoWith(DoFunc fn, void* data) const {
  Btree* t = tree();
  if (t == nullptr || fn == nullptr) return nullptr;
  PartWalk w{fn, data};
  return t->eachDo(keyStep, &w);
}

IObject* Dictionary::assocDo(DoFunc fn, void* data) const {
  Btree* t = tree();
  if (t == nullptr || fn == nullptr) return nullptr;
  PartWalk w{fn, data};
  return t->eachDo(assocStep, &w);
}

GrowArray* Dictionary::keys() const {
  auto result = Ref<GrowArray>::adopt(GrowArray::create(16));
  Btree* t = tree();
  if (t != nullptr && result) t->eachDo(addKeyStep, result.get());
  return result.release();
}

Collection* Dictionary::associations() const {
  Btree* t = tree();
  if (t != nullptr) t->newRef();
  return t;
}

IObject* Dictionary::remove(const IObject*) { return nullptr; }

Association* Dictionary::removeKey(const IObject* key) {
  Btree* t = tree();
  if (t == nullptr || key == nullptr) return nullptr;
  IObject* e = t->remove(key);
  Association* a = asAssociation(e);
  if (a == nullptr && e != nullptr) e->delRef();
  return a;
}

Collection* Dictionary::removeAll(const Collection* c) {
  Btree* t = tree();
  if (t == nullptr) return nullptr;
  if (c != this) {
    const Hold keep(c);  // c may be held only as one of this dictionary's values
    return t->removeAll(c);
  }
  // Removing the dictionary's own values as keys: walk a snapshot of them,
  // since the tree cannot be changed while it is being walked. A null value
  // is no key of any entry and is left out.
  auto values = Ref<GrowArray>::adopt(GrowArray::create(16));
  selectInto([](IObject* e, void*) { return e != nullptr ? 1 : 0; }, values.get(), nullptr);
  return t->removeAll(values.get());
}

long Dictionary::size() const {
  Btree* t = tree();
  return t != nullptr ? t->size() : 0;
}

// A copy from the dictionary itself empties it, which leaves nothing to copy
// (null, as for any source without a tree); it gets a new empty tree, so that
// it stays usable. The source is held for the whole copy: it may be held
// only as one of this dictionary's values.
const IObject* Dictionary::copyFrom(const IObject* src) {
  if (BtreeWalkGuard::walking(tree())) return nullptr;
  const Hold keep(src);
  if (IObject::copyFrom(src) == nullptr) return nullptr;
  if (src == this) {
    setContents(newTree());
    return nullptr;
  }
  Btree* from = static_cast<const Dictionary*>(src)->tree();
  if (from == nullptr) return nullptr;
  auto copy = Ref<Btree>::adopt(newTree());
  if (!copy || copy->copyFrom(from) == nullptr) return nullptr;
  setContents(copy.release());
  return src;
}

const IObject* Dictionary::deepCopyFrom(const IObject* src) {
  if (BtreeWalkGuard::walking(tree())) return nullptr;
  const Hold keep(src);
  if (IObject::deepCopyFrom(src) == nullptr) return nullptr;
  Btree* from = static_cast<const Dictionary*>(src)->tree();
  auto copy = Ref<Btree>::adopt(newTree());
  if (!copy || copy->deepCopyFrom(from) == nullptr) {
    delContents();
    return nullptr;
  }
  setContents(copy.release());
  return src;
}

Dictionary& Dictionary::operator=(const Dictionary& src) {
  copyFrom(&src);
  return *this;
}

// --- IdentityDictionary ---------------------------------------------------

IdentityDictionary::IdentityDictionary() = default;
IdentityDictionary::~IdentityDictionary() = default;

IdentityDictionary* IdentityDictionary::create() {
  return static_cast<IdentityDictionary*>(newObject(&classIdentityDictionary));
}

// Replaces the plain tree that Dictionary's dataInit made by an identity
// tree; a createFailed from making it passes on, leaving no tree.
int IdentityDictionary::dataInit() {
  if (Dictionary::dataInit() == 0) return 0;
  delContents();
  IdentityBtree* t = IdentityBtree::create();
  if (t == nullptr) return 0;
  t->putCmpFunc(identityKeyCmp);
  setContents(t);
  return 1;
}

IdentityDictionary& IdentityDictionary::operator=(const IdentityDictionary& src) {
  copyFrom(&src);
  return *this;
}
