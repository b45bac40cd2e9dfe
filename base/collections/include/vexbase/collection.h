// Collection: the abstract protocol of every vexbase container.
//
// All traversal goes through the virtual eachDo, which calls a user function
// for each element and stops as soon as that function returns an object.
// Membership, search, filtering, bulk addition, conversion to arrays and the
// printable element list are built on that one walk, so every concrete
// collection gets them by supplying add, remove, removeAll, size and eachDo.
// A walk of a tree (Btree, Dictionary, Set) makes a walker object, so it and
// every operation here that walks such a collection throw createFailed when
// that object cannot be made.
#pragma once

#include <vexbase/export.h>
#include <vexbase/object.h>

#include <exception>
#include <type_traits>
#include <utility>

class GrowArray;
class OrderedCollection;

/// Walk callback: receives an element as stored (no reference is added) and
/// the caller's data. A null result lets the walk go on; a non-null result
/// stops it and becomes the walk's result.
typedef IObject* (*DoFunc)(IObject* element, void* data);

/// Test callback: receives an element and the caller's data; non-zero is yes.
typedef int (*TestFunc)(IObject* element, void* data);

/// A TestFunc: 1 when `element` is an IPointer holding `p`, else 0 (also for
/// a null element or an element of another class).
VEXBASE_API int applyDetectObject(IObject* element, void* p);

class VEXBASE_API Collection : public IObject {
  VEXBASE_DECLARE_ABSTRACT_CLASS(Collection)

 public:
  virtual ~Collection();

  // Virtual operations, in slot order after IObject's.

  /// Adds `obj`; the collection holds its own reference. Returns `obj`.
  /// The library's collections throw createFailed when the room for it
  /// cannot be made.
  virtual IObject* add(IObject* obj) = 0;
  /// Adds every element of `src` with this collection's add; returns `src`
  /// (null for a null `src`). A collection adding itself adds each of the
  /// elements it had once. Throws what add and `src`'s eachDo throw.
  virtual Collection* addAll(const Collection* src);
  /// Calls `fn(element, data)` in the collection's own order; stops at and
  /// returns the first non-null result, else null. This version visits nothing.
  /// The trees' walks throw createFailed when their walker cannot be made.
  virtual IObject* eachDo(DoFunc fn, void* data) const;
  /// 1 when some element `e` gives `e->cmp(obj)` = 0.
  virtual int includes(const IObject* obj) const;
  /// 1 when `obj` itself (the same address) is an element.
  virtual int includesIdentity(const IObject* obj) const;
  /// 1 when size() is 0.
  virtual int isEmpty() const;
  /// Takes out `obj`; the caller receives the collection's reference.
  virtual IObject* remove(const IObject* obj) = 0;
  /// Removes the elements of `src`.
  virtual Collection* removeAll(const Collection* src) = 0;
  /// Number of elements.
  virtual long size() const = 0;

  /// 1 when isEmpty() is 0.
  int notEmpty() const;

  /// New OrderedCollection (owned by the caller) of the elements passing `fn`.
  /// This and the other operations that build a new collection (reject,
  /// collect, asArray, asOrderedCollection) throw createFailed when it cannot
  /// be made; the ...Into forms throw what the target's add throws.
  Collection* select(TestFunc fn, void* data) const;
  /// New OrderedCollection of the elements for which `fn` is 0.
  Collection* reject(TestFunc fn, void* data) const;
  /// Same as select: the elements themselves are added, not transformed.
  Collection* collect(TestFunc fn, void* data) const;

  /// Adds the elements passing `fn` to `target`; returns `target` (borrowed),
  /// or null without walking when `target` is null. A null `fn` passes
  /// nothing; filtering into the receiver itself visits only the elements it
  /// had at the start.
  Collection* selectInto(TestFunc fn, Collection* target, void* data) const;
  /// Adds the elements for which `fn` is 0 to `target`; returns `target`.
  Collection* rejectInto(TestFunc fn, Collection* target, void* data) const;
  /// Same as selectInto.
  Collection* collectInto(TestFunc fn, Collection* target, void* data) const;
  Collection* selectInto(TestFunc fn, void* data, Collection* target) const;
  Collection* rejectInto(TestFunc fn, void* data, Collection* target) const;
  Collection* collectInto(TestFunc fn, void* data, Collection* target) const;

  /// First element, in walk order, passing `fn` (borrowed); null when none.
  IObject* detect(TestFunc fn, void* data) const;

  /// New GrowArray (block size 16, owned by the caller) of all elements.
  GrowArray* asArray() const;
  /// New OrderedCollection of all elements, block size size() (at least 1).
  OrderedCollection* asOrderedCollection() const;

  /// `out` := the printed elements separated by ", ". The separator goes
  /// before an element only when `out` already holds text, so empty texts at
  /// the front add nothing, while one after other text still adds ", ".
  void commaDelimited(CString& out) const;

 protected:
  Collection();
};

namespace vexbase {
namespace detail {

// What forEach hands eachDo as its data: the callable and an exception it
// threw, which must not unwind through the library's walk.
template <class F>
struct ForEachContext {
  F& fn;
  const Collection& self;
  std::exception_ptr error;
};

template <class F>
IObject* forEachResult(F& fn, IObject* e, std::true_type /*returns void*/) {
  fn(e);
  return nullptr;
}
template <class F>
IObject* forEachResult(F& fn, IObject* e, std::false_type) {
  return fn(e);
}

template <class F>
IObject* forEachStep(IObject* e, void* data) {
  auto& ctx = *static_cast<ForEachContext<F>*>(data);
  try {
    return forEachResult(ctx.fn, e, std::is_void<decltype(ctx.fn(e))>());
  } catch (...) {
    // Stop the walk with a non-null result; forEach rethrows once eachDo
    // has returned.
    ctx.error = std::current_exception();
    return const_cast<Collection*>(&ctx.self);
  }
}

}  // namespace detail

/// Calls \p fn(element) for each element of \p c in its eachDo order (any
/// callable, a capturing lambda too). A \p fn returning void sees every
/// element; one returning an object pointer stops the walk at its first
/// non-null result, which forEach returns (null otherwise). An exception
/// from \p fn ends the walk and passes on to the caller of forEach, and so
/// does what \p c's eachDo throws (a tree's walk: createFailed).
template <class F>
IObject* forEach(const Collection& c, F&& fn) {
  detail::ForEachContext<typename std::remove_reference<F>::type> ctx{fn, c, nullptr};
  IObject* r = c.eachDo(&detail::forEachStep<typename std::remove_reference<F>::type>, &ctx);
  if (ctx.error) std::rethrow_exception(ctx.error);
  return r;
}

}  // namespace vexbase
