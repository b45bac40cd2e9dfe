// Collection protocol: every operation is one eachDo walk with a small
// callback and a record of its arguments.
#include <vexbase/collection.h>

#include <vexbase/values.h>

VEXBASE_IMPLEMENT_CLASS(Collection, IObject);

namespace {

// Any non-null pointer stops a walk; the walks below that only need a yes
// answer return this one.
IObject* stopMark(const Collection* c) { return const_cast<IObject*>(static_cast<const IObject*>(c)); }

struct AddAllWalk {
  Collection* target;
  long left;  // elements still to add when a collection adds itself
};

IObject* addAllStep(IObject* e, void* data) {
  auto* w = static_cast<AddAllWalk*>(data);
  if (w->left == 0) return w->target;
  if (w->left > 0) --w->left;
  w->target->add(e);
  return nullptr;
}

struct FindWalk {
  const IObject* obj;
  const Collection* self;
};

IObject* equalStep(IObject* e, void* data) {
  auto* w = static_cast<FindWalk*>(data);
  // A null element has no comparison of its own and never equals anything.
  return e != nullptr && e->cmp(w->obj) == 0 ? stopMark(w->self) : nullptr;
}

IObject* identityStep(IObject* e, void* data) {
  auto* w = static_cast<FindWalk*>(data);
  return e == w->obj ? stopMark(w->self) : nullptr;
}

struct TestWalk {
  TestFunc fn;  // null answers no for every element
  void* data;
  Collection* target;
  int want;   // 1: add the elements passing fn; 0: those failing it
  long left;  // elements still to visit when a collection filters into itself
};

int passes(const TestWalk* w, IObject* e) { return w->fn != nullptr && w->fn(e, w->data) != 0; }

IObject* detectStep(IObject* e, void* data) {
  auto* w = static_cast<TestWalk*>(data);
  if (!passes(w, e)) return nullptr;
  // A null element cannot stop the walk; it is not an answer either.
  return e;
}

IObject* filterStep(IObject* e, void* data) {
  auto* w = static_cast<TestWalk*>(data);
  if (w->left == 0) return w->target;
  if (w->left > 0) --w->left;
  if (passes(w, e) == w->want) w->target->add(e);
  return nullptr;
}

// Filters the receiver into `target`. A collection filtering into itself
// visits only the elements it had at the start, not those it is appending.
Collection* filterInto(const Collection* self, TestFunc fn, void* data, Collection* target, int want) {
  if (target == nullptr) return nullptr;
  TestWalk w{fn, data, target, want, target == self ? self->size() : -1};
  if (w.left != 0) self->eachDo(filterStep, &w);
  return target;
}

struct PrintWalk {
  CString* out;
};

IObject* printStep(IObject* e, void* data) {
  auto* w = static_cast<PrintWalk*>(data);
  if (e == nullptr) return nullptr;  // a null element prints as nothing
  CString t;
  e->printString(t);
  if (!w->out->IsEmpty()) *w->out += ", ";
  *w->out += t;
  return nullptr;
}

}  // namespace

int applyDetectObject(IObject* element, void* p) {
  if (element == nullptr || !element->isKindOf(&IPointer::classIPointer)) return 0;
  return static_cast<IPointer*>(element)->getObject() == p ? 1 : 0;
}

Collection::Collection() = default;
Collection::~Collection() = default;

Collection* Collection::addAll(const Collection* src) {
  if (src == nullptr) return nullptr;
  // A collection adding itself adds each of its present elements once,
  // instead of walking into the elements it is appending.
  AddAllWalk w{this, src == this ? size() : -1};
  if (w.left != 0) src->eachDo(addAllStep, &w);
  return const_cast<Collection*>(src);
}

IObject* Collection::eachDo(DoFunc, void*) const { return nullptr; }

int Collection::includes(const IObject* obj) const {
  FindWalk w{obj, this};
  return eachDo(equalStep, &w) != nullptr ? 1 : 0;
}

int Collection::includesIdentity(const IObject* obj) const {
  FindWalk w{obj, this};
  return eachDo(identityStep, &w) != nullptr ? 1 : 0;
}

int Collection::isEmpty() const { return size() == 0 ? 1 : 0; }

int Collection::notEmpty() const { return isEmpty() == 0 ? 1 : 0; }

Collection* Collection::selectInto(TestFunc fn, Collection* target, void* data) const {
  return filterInto(this, fn, data, target, 1);
}

Collection* Collection::rejectInto(TestFunc fn, Collection* target, void* data) const {
  return filterInto(this, fn, data, target, 0);
}

Collection* Collection::collectInto(TestFunc fn, Collection* target, void* data) const {
  return selectInto(fn, target, data);
}

Collection* Collection::selectInto(TestFunc fn, void* data, Collection* target) const {
  return selectInto(fn, target, data);
}

Collection* Collection::rejectInto(TestFunc fn, void* data, Collection* target) const {
  return rejectInto(fn, target, data);
}

Collection* Collection::collectInto(TestFunc fn, void* data, Collection* target) const {
  return collectInto(fn, target, data);
}

IObject* Collection::detect(TestFunc fn, void* data) const {
  TestWalk w{fn, data, nullptr, 1, -1};
  return eachDo(detectStep, &w);
}

void Collection::commaDelimited(CString& out) const {
  out = "";
  PrintWalk w{&out};
  eachDo(printStep, &w);
}
