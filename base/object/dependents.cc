// The dependents registry: for every model the list of its dependents, for
// every dependent the list of its models, both keyed by IPointers so that the
// registry never keeps an object alive. Every destruction leaves it.
#include <vexbase/btree.h>
#include <vexbase/dictionary.h>
#include <vexbase/orderedcollection.h>
#include <vexbase/ref.h>
#include <vexbase/values.h>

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

// Tree nodes and IPointers never take part in the registry.
bool excluded(const IObject* o) {
  return o->isKindOf(&BtreeNode::classBtreeNode) || o->isKindOf(&IPointer::classIPointer);
}

// The list stored under key in d, or null.
Collection* listAt(Dictionary* d, const IObject* key) {
  IObject* v = d->atGet(key);
  return v ? static_cast<Collection*>(v->castPtr(&Collection::classCollection)) : nullptr;
}

// The list stored under key, made and stored when there is none; null when
// the dictionary did not keep it.
Collection* listFor(Dictionary* d, IPointer* key) {
  if (Collection* found = listAt(d, key))
    return found;
  auto list = vexbase::Ref<OrderedCollection>::adopt(OrderedCollection::create(16));
  d->atPut(key, list.get());
  return listAt(d, key) == list.get() ? list.get() : nullptr;  // held by the dictionary
}

// Takes the first IPointer holding target out of list.
void removeFirstPointerTo(Collection* list, const IObject* target) {
  IObject* e = list->detect(applyDetectObject, const_cast<IObject*>(target));
  if (e)
    ObjRef::delRef(e = list->remove(e));
}

bool emptyOrAbsent(const Dictionary* d) { return !d || d->size() < 1; }

IObject* notifyOne(IObject* dependent, void* data) {
  auto* call = static_cast<std::pair<IObject*, void*>*>(data);
  dependent->update(call->first, call->second);
  return nullptr;
}

IObject* addHeldObject(IObject* element, void* result) {
  const auto* p = static_cast<IPointer*>(element->castPtr(&IPointer::classIPointer));
  if (p && p->getObject())
    static_cast<Collection*>(result)->add(const_cast<IObject*>(p->getObject()));
  return nullptr;
}

// A new collection of the objects the IPointers of self's list in d hold.
IndexedCollection* heldObjectsOf(const IObject* self, Dictionary* d) {
  if (excluded(self) || !d)
    return nullptr;
  IPointer* key = IPointer::create(self);
  Collection* list = listAt(d, key);
  key->delRef();
  if (!list)
    return nullptr;
  auto result = vexbase::Ref<OrderedCollection>::adopt(OrderedCollection::create(16));
  list->eachDo(addHeldObject, result.get());
  return result.release();
}

}  // namespace

IObject* IObject::addDependent(const IObject* d) const {
  if (!d || excluded(this) || excluded(d))
    return nullptr;
  BusyScope busy;
  IPointer* pX = nullptr;
  IPointer* pD = nullptr;
  Collection* listX = nullptr;
  bool halfPair = false;  // d is in X's list but X not yet in d's
  try {
    if (!m_Dependents)
      m_Dependents = Dictionary::create();
    if (!m_DependsOn)
      m_DependsOn = Dictionary::create();
    if (m_Dependents && m_DependsOn) {
      pX = IPointer::create(this);
      pD = IPointer::create(d);
      listX = listFor(m_Dependents, pX);
      Collection* listD = listX ? listFor(m_DependsOn, pD) : nullptr;
      if (listD) {
        if (!listX->detect(applyDetectObject, const_cast<IObject*>(d)))
          halfPair = listX->add(pD) != nullptr;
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
  if (halfPair)
    removeFirstPointerTo(listX, d);
  ObjRef::delRef(pX);
  ObjRef::delRef(pD);
  return const_cast<IObject*>(d);
}

IObject* IObject::removeDependent(const IObject* d) const {
  if (!d || excluded(this) || excluded(d))
    return nullptr;
  if (!m_Dependents || !m_DependsOn)
    return const_cast<IObject*>(static_cast<const IObject*>(this));
  BusyScope busy;
  auto pX = vexbase::Ref<IPointer>::adopt(IPointer::create(this));
  auto pD = vexbase::Ref<IPointer>::adopt(IPointer::create(d));
  if (Collection* listX = listAt(m_Dependents, pX.get())) {
    Collection* listD = listAt(m_DependsOn, pD.get());
    removeFirstPointerTo(listX, d);
    if (listD)
      removeFirstPointerTo(listD, this);
  }
  return const_cast<IObject*>(static_cast<const IObject*>(this));
}

void IObject::dependsOn(const IObject* m) const {
  if (m)
    m->addDependent(this);
}

void IObject::stopDependingOn(const IObject* m) const {
  if (m)
    m->removeDependent(this);
}

IndexedCollection* IObject::dependents() const { return heldObjectsOf(this, m_Dependents); }

IndexedCollection* IObject::isDependentOn() const { return heldObjectsOf(this, m_DependsOn); }

void IObject::changed(void* arg) {
  // The snapshot holds a reference to every dependent, so dependents may come
  // and go during update without disturbing the walk.
  auto deps = vexbase::Ref<IndexedCollection>::adopt(dependents());
  if (!deps)
    return;
  std::pair<IObject*, void*> call{this, arg};
  deps->eachDo(notifyOne, &call);
}

void IObject::release() const {
  if (!m_Dependents && !m_DependsOn)
    return;  // no registry: nothing to leave
  if (g_busy || excluded(this))
    return;
  BusyScope busy;
  // Most destroyed objects were never registered: two lookups settle that.
  LookupPointer p(this);
  if (!(m_Dependents && m_Dependents->associationAt(&p)) &&
      !(m_DependsOn && m_DependsOn->associationAt(&p))) {
    if (emptyOrAbsent(m_Dependents) && emptyOrAbsent(m_DependsOn))
      releaseAllDependencies();
    return;
  }
  releaseHelper1(m_Dependents, m_DependsOn);
  releaseHelper1(m_DependsOn, m_Dependents);
  releaseHelper2(m_Dependents);
  releaseHelper2(m_DependsOn);
  if (emptyOrAbsent(m_Dependents) && emptyOrAbsent(m_DependsOn))
    releaseAllDependencies();
}

void IObject::releaseHelper1(Dictionary* own, Dictionary* other) const {
  if (!own || !other)
    return;
  LookupPointer p(this);
  IObject* found = own->atGet(&p);
  auto* list = found ? static_cast<OrderedCollection*>(
                           found->castPtr(&OrderedCollection::classOrderedCollection))
                     : nullptr;
  if (!list)
    return;
  while (list->size() > 0) {
    IObject* e = list->removeFirst();
    if (!e)
      break;  // a null element cannot be taken out: stop rather than spin
    if (Collection* theirs = listAt(other, e)) {
      while (IObject* mine = theirs->remove(&p))
        mine->delRef();
    }
    e->delRef();
  }
}

void IObject::releaseHelper2(Dictionary* d) const {
  if (!d)
    return;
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
}
