// Dictionary and IdentityDictionary: keys mapped to values.
//
// A dictionary keeps one Association per key in a balanced tree ordered by
// key. Dictionary matches keys by their own cmp; IdentityDictionary matches
// only the very key object. As collections both walk their values. Every
// walk (eachDo, includes, keyAtValue, keysDoWith, assocDo, keys and the
// collection operations built on eachDo) is a walk of the tree and throws
// createFailed when the tree's walker cannot be made.
#pragma once

#include <vexbase/abset.h>
#include <vexbase/btree.h>
#include <vexbase/forwarditerator.h>
#include <vexbase/values.h>

#include <cstddef>
#include <iterator>

class GrowArray;

class VEXBASE_API Dictionary : public AbSet {
  VEXBASE_DECLARE_CLASS(Dictionary)

 public:
  /// A new, empty dictionary owned by the caller; throws createFailed when
  /// it or its tree cannot be made.
  static Dictionary* create();

  /// Makes a new empty tree, then drops any held before; 1 when it was made.
  /// A createFailed from making it passes on, the old tree still in place.
  int dataInit() override;
  /// Drops the tree; with a non-zero `flag` also AbSet's clear.
  void clear(int flag) override;
  /// Shares `src`'s associations in a new tree; null when `src` is not a
  /// dictionary of the receiver's class (or derived) or has no tree. Throws
  /// createFailed when the tree or a node cannot be made.
  const IObject* copyFrom(const IObject* src) override;
  /// Copies each association of `src` (keys and values stay shared); throws
  /// createFailed when a copy or a node cannot be made.
  const IObject* deepCopyFrom(const IObject* src) override;

  /// Stores `obj` when its class is exactly Association and its key is not
  /// null; returns `obj`, or null when nothing could be stored. Throws
  /// createFailed when the tree's node cannot be made.
  IObject* add(IObject* obj) override;
  /// Values in key order.
  IObject* eachDo(DoFunc fn, void* data) const override;
  /// 1 when some stored value `v` gives `v->cmp(value)` = 0.
  int includes(const IObject* value) const override;
  /// Not supported: returns null.
  IObject* remove(const IObject* obj) override;
  /// Removes each element of `c` as a key; a null `c` or the tree itself
  /// empties the dictionary. Returns the tree (borrowed); null, with no
  /// change, while a walk of this dictionary runs. Throws what `c`'s eachDo
  /// throws, and createFailed when `c` is this dictionary and the snapshot
  /// of its values cannot be made.
  Collection* removeAll(const Collection* c) override;
  /// Number of entries.
  long size() const override;

  /// The association stored under `key` (borrowed), or null.
  Association* associationAt(const IObject* key) const;
  /// The value stored under `key` (borrowed), or null.
  IObject* atGet(const IObject* key) const;
  /// Same as atGet.
  IObject* at(const IObject* key) const;
  /// Stores `value` under `key`: an existing entry keeps its key object and
  /// gets the new value; otherwise a new association is added. Returns
  /// `value`, or null when nothing could be stored (a null key, no tree, or
  /// a new key while a walk of this dictionary runs). Throws createFailed
  /// when the new association or its node cannot be made.
  IObject* atPut(const IObject* key, IObject* value);
  /// 1 when atGet(key) is not null.
  int includesKey(const IObject* key) const;
  /// The lowest key whose value `v` gives `v->cmp(value)` = 0 (borrowed).
  const IObject* keyAtValue(const IObject* value) const;

  /// Walks the keys in key order, stop rule of eachDo.
  IObject* keysDoWith(DoFunc fn, void* data) const;
  /// Walks the associations in key order, stop rule of eachDo.
  IObject* assocDo(DoFunc fn, void* data) const;

  /// New GrowArray (owned by the caller) of the keys in key order; throws
  /// createFailed when it cannot be made.
  GrowArray* keys() const;
  /// The tree itself with one more reference, which the caller drops;
  /// null when there is no tree.
  Collection* associations() const;
  /// Takes out the entry for `key` and hands its association, with the
  /// tree's reference, to the caller; null when absent.
  Association* removeKey(const IObject* key);

  /// Forward iterator over the associations in key order. It never
  /// touches the tree's walk state and never throws. Storing a new value
  /// under a key already present (atPut) keeps it valid; adding or removing
  /// a key, removeAll, clear or a copy into the dictionary invalidate every
  /// iterator of it, as for the tree.
  class const_iterator : public vexbase::ForwardIterator<const_iterator, Association*> {
   public:
    using ForwardIterator::operator++;

    const_iterator() = default;
    Association* operator*() const { return static_cast<Association*>(*m_at); }
    const_iterator& operator++() {
      ++m_at;
      skipOthers();
      return *this;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }

   private:
    friend class Dictionary;
    explicit const_iterator(Btree::const_iterator at) : m_at(at) { skipOthers(); }
    // The tree lent by associations() may hold other objects too: like the
    // dictionary's walks, the iterator passes over them.
    void skipOthers() {
      const Btree::const_iterator end{};
      while (m_at != end && !isAssociation(*m_at)) ++m_at;
    }
    static bool isAssociation(const IObject* e) {
      return e && (e->GetRuntimeClass() == &Association::classAssociation ||
                   e->isKindOf(&Association::classAssociation));
    }
    Btree::const_iterator m_at;
  };
  using iterator = const_iterator;

  /// The association of the smallest key (range-for and standard algorithms).
  const_iterator begin() const {
    const Btree* t = static_cast<const Btree*>(getContents());
    return const_iterator(t ? t->begin() : Btree::const_iterator());
  }
  const_iterator end() const { return const_iterator(); }

  Dictionary& operator=(const Dictionary& src);

 protected:
  Dictionary();
  ~Dictionary() override;

  /// The tree (borrowed), or null.
  Btree* tree() const;

 private:
  // A new empty tree of the kind this dictionary's lookups need.
  Btree* newTree() const;
  // True when this dictionary and its tree are of the library's own classes.
  bool insertsDirectly(const Btree* t) const;
};

class VEXBASE_API IdentityDictionary : public Dictionary {
  VEXBASE_DECLARE_CLASS(IdentityDictionary)

 public:
  /// A new, empty identity dictionary owned by the caller; throws
  /// createFailed when it or its tree cannot be made.
  static IdentityDictionary* create();

  /// Dictionary's dataInit, then an identity tree in place of the plain one,
  /// with a compare function that matches association keys by address.
  int dataInit() override;

  IdentityDictionary& operator=(const IdentityDictionary& src);

 protected:
  IdentityDictionary();
  ~IdentityDictionary() override;
};
