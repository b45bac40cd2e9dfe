// Set: an unordered collection of distinct objects, distinct meaning not the
// same object. Each element is stored under itself in an IdentityDictionary.
#pragma once

#include <vexbase/abset.h>
#include <vexbase/dictionary.h>
#include <vexbase/forwarditerator.h>

#include <cstddef>
#include <iterator>

class VEXBASE_API Set : public AbSet {
  VEXBASE_DECLARE_CLASS(Set)

 public:
  /// A new, empty set owned by the caller; throws createFailed when it or
  /// its dictionary cannot be made.
  static Set* create();

  /// Returns 1; the dictionary is made by create.
  int dataInit() override;
  /// With a non-zero `flag` AbSet's clear first; then drops the dictionary.
  void clear(int flag) override;

  /// Adds `obj` unless this very object is already an element; returns
  /// `obj` (null when the set has no dictionary). Throws createFailed when
  /// the entry for it cannot be made.
  IObject* add(IObject* obj) override;
  /// Elements in ascending address order, stop rule of eachDo. Throws
  /// createFailed when the walker of the tree cannot be made.
  IObject* eachDo(DoFunc fn, void* data) const override;
  /// 1 when this very object is an element.
  int includes(const IObject* obj) const override;
  /// Takes out `obj`; returns the Association pairing it with itself, with
  /// a reference the caller drops; null when `obj` is not an element.
  IObject* remove(const IObject* obj) override;
  /// Removes every element of `c` that is an element here; a null `c` (or
  /// the set itself) empties the set. Returns the dictionary's tree. Throws
  /// what `c`'s eachDo throws.
  Collection* removeAll(const Collection* c) override;
  /// Number of elements.
  long size() const override;

  /// Forward iterator over the elements in ascending address order (the
  /// order of eachDo). It never touches the walk state of the set's tree
  /// and never throws; an add or remove that changes the set, removeAll,
  /// clear or a copy into it invalidate every iterator of it, as for the
  /// tree.
  class const_iterator : public vexbase::ForwardIterator<const_iterator, IObject*> {
   public:
    using ForwardIterator::operator++;

    const_iterator() = default;
    IObject* operator*() const { return (*m_at)->key(); }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }

   private:
    friend class Set;
    explicit const_iterator(Dictionary::const_iterator at) : m_at(at) {}
    Dictionary::const_iterator m_at;
  };
  using iterator = const_iterator;

  /// The element of the lowest address (range-for and standard algorithms).
  const_iterator begin() const {
    const Dictionary* d = static_cast<const Dictionary*>(getContents());
    return const_iterator(d ? d->begin() : Dictionary::const_iterator());
  }
  const_iterator end() const { return const_iterator(); }

 protected:
  Set();
  ~Set() override;

  /// Makes a new dictionary, dropping any held before; 1 when it was made.
  int init();

 private:
  IdentityDictionary* dict() const;
};
