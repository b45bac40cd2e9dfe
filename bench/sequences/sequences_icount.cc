// Runs each benchmarked operation once, in a function of its own, so that an
// instruction counter (callgrind's inclusive counts) can compare the library
// with its peer: same elements, same reference counting.
#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include <cstdio>
#include <deque>
#include <vector>

namespace {

constexpr long kBlock = 16;
constexpr long kN = 100000;

std::vector<IObject*> items;

// The mask wraps the index around the 1024 entries that main creates, so item(1024) is items[0]
// again. The table must be filled before any scenario runs.
IObject* item(long i) { return items[static_cast<size_t>(i) & 1023]; }

// Returning null keeps an iteration going; the vector loop below breaks on any other result.
IObject* countOne(IObject*, void* data) {
  ++*static_cast<long*>(data);
  return nullptr;
}

// Reading a volatile pointer hides the target from the optimizer, so both eachDo scenarios pay for
// real indirect calls instead of an inlined increment.
DoFunc volatile callback = countOne;

// Gives back the one reference taken for each stored element; the raw pointers in a standard
// container would not do so themselves.
template <class Seq>
void releaseAll(Seq& s) {
  for (IObject* e : s) e->delRef();
  s.clear();
}

// Unmangled names and no inlining keep every scenario visible to the counter as a symbol of its
// own.
#define SCENARIO extern "C" __attribute__((noinline)) void

}  // namespace

SCENARIO icount_add_GrowArray() {
  GrowArray* a = GrowArray::create(kBlock);
  for (long i = 0; i < kN; ++i) a->add(item(i));
  a->delRef();
}

SCENARIO icount_add_vector() {
  std::vector<IObject*> v;
  for (long i = 0; i < kN; ++i) {
    item(i)->newRef();
    v.push_back(item(i));
  }
  releaseAll(v);
}

SCENARIO icount_eachDo_GrowArray(GrowArray* a) {
  long seen = 0;
  a->eachDo(callback, &seen);
  // Printing the count gives the loop a visible result, so it cannot be dropped as dead code.
  std::printf("%ld\n", seen);
}

SCENARIO icount_eachDo_vector(std::vector<IObject*>* v) {
  long seen = 0;
  DoFunc fn = callback;
  for (IObject* e : *v)
    if (fn(e, &seen)) break;
  std::printf("%ld\n", seen);
}

// The end is a template argument, so the choice inside the loop is a constant in each
// instantiation.
template <bool front>
void addEndOrdered() {
  OrderedCollection* oc = OrderedCollection::create(kBlock);
  for (long i = 0; i < kN; ++i) front ? oc->addFirst(item(i)) : oc->addLast(item(i));
  oc->delRef();
}

template <bool front>
void addEndDeque() {
  std::deque<IObject*> s;
  for (long i = 0; i < kN; ++i) {
    item(i)->newRef();
    if (front)
      s.push_front(item(i));
    else
      s.push_back(item(i));
  }
  releaseAll(s);
}

SCENARIO icount_addFirst_OrderedCollection() { addEndOrdered<true>(); }
SCENARIO icount_addFirst_deque() { addEndDeque<true>(); }
SCENARIO icount_addLast_OrderedCollection() { addEndOrdered<false>(); }
SCENARIO icount_addLast_deque() { addEndDeque<false>(); }

SCENARIO icount_removeFirst_OrderedCollection(OrderedCollection* oc) {
  while (IObject* e = oc->removeFirst()) e->delRef();
}

SCENARIO icount_removeFirst_deque(std::deque<IObject*>* s) {
  while (!s->empty()) {
    IObject* e = s->front();
    s->pop_front();
    e->delRef();
  }
}

int main() {
  // The count must stay one more than the mask in item().
  for (int i = 0; i < 1024; ++i) items.push_back(Integer::create(i));

  icount_add_GrowArray();
  icount_add_vector();

  GrowArray* a = GrowArray::create(kBlock);
  std::vector<IObject*> v;
  for (long i = 0; i < kN; ++i) {
    a->add(item(i));
    item(i)->newRef();
    v.push_back(item(i));
  }
  icount_eachDo_GrowArray(a);
  icount_eachDo_vector(&v);
  a->delRef();
  releaseAll(v);

  icount_addFirst_OrderedCollection();
  icount_addFirst_deque();
  icount_addLast_OrderedCollection();
  icount_addLast_deque();

  OrderedCollection* oc = OrderedCollection::create(kBlock);
  std::deque<IObject*> d;
  for (long i = 0; i < kN; ++i) {
    oc->addLast(item(i));
    item(i)->newRef();
    d.push_back(item(i));
  }
  icount_removeFirst_OrderedCollection(oc);
  icount_removeFirst_deque(&d);
  oc->delRef();

  // The table's own references go last, because every scenario above borrows its elements from it.
  for (IObject* e : items) e->delRef();
  return 0;
}
