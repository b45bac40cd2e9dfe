// AbSet: abstract base of the keyed containers (Dictionary, Set, Btree).
//
// It gives its subclasses one owned contents object and an element counter;
// each subclass decides which of the two it uses.
#pragma once

#include <vexbase/collection.h>

#include <cstdint>

class VEXBASE_API AbSet : public Collection {
  VEXBASE_DECLARE_ABSTRACT_CLASS(AbSet)

 public:
  /// Releases nothing of its own; with a non-zero `flag` runs IObject's clear.
  void clear(int flag) override;
  /// Returns 1.
  int dataInit() override;

  // The contents is owned: a member-wise copy would release it twice.
  AbSet(const AbSet&) = delete;
  AbSet& operator=(const AbSet&) = delete;

 protected:
  AbSet();
  ~AbSet() override;

  /// The object holding the elements (borrowed).
  IObject* getContents() const { return contents_; }
  /// Drops the contents held before, then keeps `p`, taking over the
  /// caller's reference. Returns `p`.
  IObject* setContents(IObject* p);
  /// Drops the contents, leaving none.
  void delContents();

  long getElementCount() const { return elementCount_; }
  void zeroElementCount() { elementCount_ = 0; }
  /// The counter has no bounds: it wraps as a 32-bit two's-complement value.
  void incrElementCount() { elementCount_ = wrapped(1); }
  void decrElementCount() { elementCount_ = wrapped(-1); }

 private:
  std::int32_t wrapped(std::int32_t step) const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(elementCount_) +
                                     static_cast<std::uint32_t>(step));
  }

  IObject* contents_ = nullptr;
  std::int32_t elementCount_ = 0;
};
