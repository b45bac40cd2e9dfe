// The dependents registry: model -> dependents and dependent -> models.
#include <vexbase/object.h>

Dictionary* IObject::m_Dependents = nullptr;
Dictionary* IObject::m_DependsOn = nullptr;

// The registry is built on dictionaries and ordered collections; until those
// classes are part of the library, registration is refused.
IObject* IObject::addDependent(const IObject*) const { return nullptr; }
IObject* IObject::removeDependent(const IObject* d) const {
  return d ? const_cast<IObject*>(this) : nullptr;
}
void IObject::dependsOn(const IObject* m) const {
  if (m)
    m->addDependent(this);
}
void IObject::stopDependingOn(const IObject* m) const {
  if (m)
    m->removeDependent(this);
}
IndexedCollection* IObject::dependents() const { return nullptr; }
IndexedCollection* IObject::isDependentOn() const { return nullptr; }
void IObject::release() const {}
void IObject::releaseHelper1(Dictionary*, Dictionary*) const {}
void IObject::releaseHelper2(Dictionary*) const {}
void IObject::releaseAllDependencies() {}

void IObject::changed(void* arg) {
  (void)arg;
}
