// The dependents registry: for every model the list of its dependents, for
// every dependent the list of its models, both keyed by IPointers so that the
// registry never keeps an object alive. Every destruction leaves it.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

#include "hold.h"
#include "speed_paths.h"
#include "vexbase_testing.h"

#include <cstdint>
#include <cstring>
#include <new>

Dictionary* IObject::m_Dependents = nullptr;
Dictionary* IObject::m_DependsOn = nullptr;

namespace {

// 1 while a registry operation runs: objects that the operation itself
// creates and destroys must not re-enter release.
int g_busy = 0;

class BusyScope {
 public:
  BusyScope() : m_saved(g_busy) { g_busy = 1; }
  ~BusyScope() { g_busy = m_saved; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  int m_saved;
};

// A lookup key that needs no allocation, so that removing a destroyed object
// from the registry cannot fail. It is never counted and never stored.
class LookupPointer : public IPointer {
 public:
  explicit LookupPointer(const IObject* o) { setObject(o); }
};

// Every object that has entered the registry (as model or dependent) since
// it was made sets one bit here, chosen by its address: an object whose bit
// is clear was never registered, and its release skips both lookups. Most
// objects that die while a registry exists are such, and the filter is
// kept beside the registry, never in the objects. Cleared with the registry.
constexpr unsigned kFilterBitsLog2 = 16;
constexpr std::size_t kFilterWords = (std::size_t{1} << kFilterBitsLog2) / 64;
std::uint64_t g_registered[kFilterWords];

// Spreads an address over the filter's bits (Fibonacci hashing).
std::size_t filterBit(const IObject* o) {
  constexpr std::uint64_t kGoldenRatio64 = 0x9E3779B97F4A7C15u;
  const auto a = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(o));
  return static_cast<std::size_t>((a * kGoldenRatio64) >> (64 - kFilterBitsLog2));
}

void markRegistered(const IObject* o) {
  const std::size_t b = filterBit(o);
  g_registered[b / 64] |= std::uint64_t{1} << (b % 64);
}

bool mayBeRegistered(const IObject* o) {
  const std::size_t b = filterBit(o);
  return (g_registered[b / 64] >> (b % 64)) & 1u;
}

// Tree nodes and IPointers never take part in the registry. One walk up the
// class chain answers both kind-of tests.
bool excluded(const IObject* o) {
  for (const CRuntimeClass* c = o->GetRuntimeClass(); c; c = c->baseClass ? c->baseClass() : nullptr) {
    if (c == &BtreeNode::classBtreeNode || c == &IPointer::classIPointer) return true;
  }
  return false;
}

// The list stored under key in d, or null. The registry's lists are exactly
// OrderedCollections; the kind-of test is needed only for anything else.
// WARNING: performance-critical (dependents_bench changed).
Collection* listAt(Dictionary* d, const IObject* key) {
  IObject* v = d->atGet(key);
  if (v && v->GetRuntimeClass() == &OrderedCollection::classOrderedCollection)
    return static_cast<Collection*>(v);
  return v ? static_cast<Collection*>(v->castPtr(&Collection::classCollection)) : nullptr;
}

// The list stored under key, made and stored when there is none; null when
// the dictionary did not keep it.
Collection* listFor(Dictionary* d, IPointer* key) {
  if (Collection* found = listAt(d, key)) return found;
  auto list = vexbase::Ref<OrderedCollection>::adopt(OrderedCollection::create(16));
  d->atPut(key, list.get());
  return listAt(d, key) == list.get() ? list.get() : nullptr;  // held by the dictionary
}

// Takes the first IPointer holding target out of list.
void removeFirstPointerTo(Collection* list, const IObject* target) {
  IObject* e = list->detect(applyDetectObject, const_cast<IObject*>(target));
  if (e) ObjRef::delRef(e = list->remove(e));
}

bool emptyOrAbsent(const Dictionary* d) { return !d || d->size() < 1; }

IObject* addHeldObject(IObject* element, void* result) {
  const auto* p = static_cast<IPointer*>(element->castPtr(&IPointer::classIPointer));
  if (p && p->getObject()) static_cast<Collection*>(result)->add(const_cast<IObject*>(p->getObject()));
  return nullptr;
}

// A new collection of the objects the IPointers of self's list in d hold.
IndexedCollection* heldObjectsOf(const IObject* self, Dictionary* d) {
  if (excluded(self) || !d) return nullptr;
  IPointer* key = IPointer::create(self);
  Collection* list = listAt(d, key);
  key->delRef();
  if (!list) return nullptr;
  auto result = vexbase::Ref<OrderedCollection>::adopt(OrderedCollection::create(16));
  list->eachDo(addHeldObject, result.get());
  return result.release();
}

}  // namespace

IObject* IObject::addDependent(const IObject* d) const {
  if (!d || excluded(this) || excluded(d)) return nullptr;
  BusyScope busy;
  IPointer* pX = nullptr;
  IPointer* pD = nullptr;
  Collection* listX = nullptr;
  bool halfPair = false;  // d is in X's list but X not yet in d's
  markRegistered(this);
  markRegistered(d);
  try {
    if (!m_Dependents) m_Dependents = Dictionary::create();
    if (!m_DependsOn) m_DependsOn = Dictionary::create();
    if (m_Dependents && m_DependsOn) {
      pX = IPointer::create(this);
      pD = IPointer::create(d);
      listX = listFor(m_Dependents, pX);
      Collection* listD = listX ? listFor(m_DependsOn, pD) : nullptr;
      if (listD) {
        if (!listX->detect(applyDetectObject, const_cast<IObject*>(d))) halfPair = listX->add(pD) != nullptr;
        if (listD->detect(applyDetectObject, const_cast<IObject*>(static_cast<const IObject*>(this))) ||
            listD->add(pX))
          halfPair = false;
      }
    }
  } catch (IObjectError) {
    // A registration that cannot be completed stops where it is.
  }
  // Half a pair is taken back: d's destruction would not find X, and X's list
  // would keep a dangling pointer to d.
  if (halfPair) removeFirstPointerTo(listX, d);
  ObjRef::delRef(pX);
  ObjRef::delRef(pD);
  return const_cast<IObject*>(d);
}

IObject* IObject::removeDependent(const IObject* d) const {
  if (!d || excluded(this) || excluded(d)) return nullptr;
  if (!m_Dependents || !m_DependsOn) return const_cast<IObject*>(static_cast<const IObject*>(this));
  BusyScope busy;
  auto pX = vexbase::Ref<IPointer>::adopt(IPointer::create(this));
  auto pD = vexbase::Ref<IPointer>::adopt(IPointer::create(d));
  if (Collection* listX = listAt(m_Dependents, pX.get())) {
    Collection* listD = listAt(m_DependsOn, pD.get());
    removeFirstPointerTo(listX, d);
    if (listD) removeFirstPointerTo(listD, this);
  }
  return const_cast<IObject*>(static_cast<const IObject*>(this));
}

void IObject::dependsOn(const IObject* m) const {
  if (m) m->addDependent(this);
}

void IObject::stopDependingOn(const IObject* m) const {
  if (m) m->removeDependent(this);
}

IndexedCollection* IObject::dependents() const { return heldObjectsOf(this, m_Dependents); }

IndexedCollection* IObject::isDependentOn() const { return heldObjectsOf(this, m_DependsOn); }

namespace {

// changed's snapshot: the dependents listed for one model, each held by one
// reference until every update has returned. One allocation, counted by the
// allocation hook like the library's other allocations.
class Snapshot {
 public:
  explicit Snapshot(Collection* list) {
    const long n = list->size();
    if (n <= 0) return;
    if (vexbaseTestAllocFails()) throw createFailed;
    m_objects = new (std::nothrow) IObject*[static_cast<std::size_t>(n)];
    if (!m_objects) throw createFailed;
    m_room = n;
    // The registry's lists are exactly OrderedCollections, read here in
    // index order without a callback per element; nothing runs between
    // the reads, and the walk would leave the cursor where it found it.
    // WARNING: performance-critical (dependents_bench changed).
    if (vexbase::detail::isExactly<OrderedCollection>(list)) {
      for (IObject* e : *static_cast<OrderedCollection*>(list)) take(e, this);
    } else {
      list->eachDo(take, this);
    }
  }
  ~Snapshot() {
    for (long i = 0; i < m_count; ++i) vexbase::detail::Hold::release(m_objects[i]);
    delete[] m_objects;
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;

  void notify(IObject* model, void* arg) const {
    for (long i = 0; i < m_count; ++i) m_objects[i]->update(model, arg);
  }

 private:
  static IObject* take(IObject* element, void* data) {
    auto* s = static_cast<Snapshot*>(data);
    // The registry's own elements are exactly IPointers: the kind-of test
    // is needed only for anything else.
    // WARNING: performance-critical (dependents_bench changed).
    const auto* p =
        element && vexbase::detail::isExactly<IPointer>(element)
            ? static_cast<IPointer*>(element)
            : static_cast<IPointer*>(element ? element->castPtr(&IPointer::classIPointer) : nullptr);
    if (p && p->getObject() && s->m_count < s->m_room) {
      auto* o = const_cast<IObject*>(p->getObject());
      vexbase::detail::Hold::retain(o);
      s->m_objects[s->m_count++] = o;
    }
    return nullptr;
  }

  IObject** m_objects = nullptr;
  long m_room = 0;
  long m_count = 0;
};

}  // namespace

// The dependents in registration order, each called through a snapshot that
// holds a reference to every one of them, so dependents may come and go
// during update without disturbing the walk and none is destroyed before its
// update returns. The snapshot is the one thing changed makes.
void IObject::changed(void* arg) {
  if (!m_Dependents || excluded(this)) return;
  const LookupPointer key(this);
  Collection* list = listAt(m_Dependents, &key);
  if (!list) return;
  const Snapshot deps(list);
  deps.notify(this, arg);
}

void IObject::release() const {
  if (!m_Dependents && !m_DependsOn) return;  // no registry: nothing to leave
  // The rest is a function of its own, so that the return above, which
  // nearly every destruction takes, sets up no frame for it.
  // WARNING: performance-critical (dictionary_bench atPut, which destroys its dictionary).
  struct Registered {
    [[gnu::noinline]] static void leave(const IObject* self) {
      if (g_busy || excluded(self)) return;
      BusyScope busy;
      // Most destroyed objects were never registered: the filter says so for
      // nearly all of them, two lookups for the rest.
      LookupPointer p(self);
      if (!mayBeRegistered(self) || (!(m_Dependents && m_Dependents->associationAt(&p)) &&
                                     !(m_DependsOn && m_DependsOn->associationAt(&p)))) {
        if (emptyOrAbsent(m_Dependents) && emptyOrAbsent(m_DependsOn)) releaseAllDependencies();
        return;
      }
      self->releaseHelper1(m_Dependents, m_DependsOn);
      self->releaseHelper1(m_DependsOn, m_Dependents);
      self->releaseHelper2(m_Dependents);
      self->releaseHelper2(m_DependsOn);
      if (emptyOrAbsent(m_Dependents) && emptyOrAbsent(m_DependsOn)) releaseAllDependencies();
    }
  };
  Registered::leave(this);
}

void IObject::releaseHelper1(Dictionary* own, Dictionary* other) const {
  if (!own || !other) return;
  LookupPointer p(this);
  IObject* found = own->atGet(&p);
  auto* list =
      found ? static_cast<OrderedCollection*>(found->castPtr(&OrderedCollection::classOrderedCollection))
            : nullptr;
  if (!list) return;
  while (list->size() > 0) {
    IObject* e = list->removeFirst();
    if (!e) break;  // a null element cannot be taken out: stop rather than spin
    if (Collection* theirs = listAt(other, e)) {
      while (IObject* mine = theirs->remove(&p)) mine->delRef();
    }
    e->delRef();
  }
}

void IObject::releaseHelper2(Dictionary* d) const {
  if (!d) return;
  LookupPointer p(this);
  Association* entry = d->removeKey(&p);
  ObjRef::delRef(entry);
}

void IObject::releaseAllDependencies() {
  BusyScope busy;
  Dictionary* dependents = m_Dependents;
  Dictionary* dependsOn = m_DependsOn;
  m_Dependents = nullptr;
  m_DependsOn = nullptr;
  ObjRef::delRef(dependents);
  ObjRef::delRef(dependsOn);
  std::memset(g_registered, 0, sizeof g_registered);
}
