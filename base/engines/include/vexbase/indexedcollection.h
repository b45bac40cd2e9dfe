// Indexed collections: elements at positions 0 to size() - 1, and the
// abstract branch of collections whose size cannot change.
#pragma once

#include <vexbase/collection.h>

/// Abstract base of the collections whose elements have positions 0 to
/// size() - 1. Element access by index, the ends and the backward walk are
/// left to subclasses; search by value is built on them.
class VEXBASE_API IndexedCollection : public Collection {
  VEXBASE_DECLARE_ABSTRACT_CLASS(IndexedCollection)

  IndexedCollection() = default;

  IObject* add(IObject* obj) override = 0;
  IObject* eachDo(DoFunc fn, void* data) const override = 0;
  IObject* remove(const IObject* obj) override = 0;
  Collection* removeAll(const Collection* src) override = 0;
  long size() const override = 0;

  /// The element at index \p i (borrowed); null when \p i is out of range.
  virtual IObject* atGet(long i) = 0;
  /// Replaces the element at index \p i by \p o (counted); returns \p o, or
  /// null and no change when \p i is out of range.
  virtual IObject* atPut(long i, IObject* o) = 0;
  /// 1 when 0 <= \p i < size(), else 0.
  virtual int checkIndex(long i) const = 0;
  /// The first element (borrowed); null when empty.
  virtual IObject* first() const = 0;
  /// The last element (borrowed); null when empty.
  virtual IObject* last() const = 0;
  /// Calls \p fn for each element from the last to the first; a non-null
  /// result stops the walk and is returned.
  virtual IObject* reverseDo(DoFunc fn, void* data) const = 0;

  /// The highest index whose element compares equal to \p o (the element's
  /// own cmp), or -1. Null elements are never equal to anything.
  long indexOf(const IObject* o) const;
  /// reverseDo(fn, data).
  IObject* reverseDoWith(DoFunc fn, void* data) const;
  /// No reversed copy is made: always null.
  IndexedCollection* reversed() const;
  /// 10; unused by the library's own arrays, which take their block size
  /// from create.
  long growSize() const;
};

/// Abstract branch for collections of fixed size: growth and shrinkage are
/// refused, everything else is left to a subclass.
class VEXBASE_API FixedSizeCollection : public IndexedCollection {
  VEXBASE_DECLARE_ABSTRACT_CLASS(FixedSizeCollection)

  FixedSizeCollection() = default;

  /// Refused: null, nothing added.
  IObject* add(IObject* obj) override;
  IObject* eachDo(DoFunc fn, void* data) const override = 0;
  /// Refused: null, nothing removed.
  IObject* remove(const IObject* obj) override;
  Collection* removeAll(const Collection* src) override = 0;
  long size() const override = 0;
};
