// The model driver of the ordered collection, shared by its model test
// (random operation strings from fixed seeds) and the ordered-collection
// fuzzer (any bytes): an OrderedCollection run side by side with a
// std::deque. Contents, returned elements, cursor position, reference counts
// and the block structure are compared after every step.
//
// Input: byte 0 picks the block size (1 to 5, or 16); then each operation
// takes three bytes: the operation, an index and an element (or probe).
#pragma once

#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "growarray_testing.h"
#include "vexbase_testing.h"

namespace orderedmodel {

namespace detail {

using P = GrowArrayProbe;
constexpr int kPool = 12;

// The first difference ends the run.
struct Failure {
  std::string what;
  int step;
};

class Run {
 public:
  explicit Run(long blockSize) : pool_(kPool), oc_(OrderedCollection::create(blockSize)) {}
  ~Run() { oc_->delRef(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void step(std::uint8_t op, std::uint8_t ix, std::uint8_t el, int n) {
    step_ = n;
    const long sz = static_cast<long>(model_.size());
    // Indexes reach one past each end so that refusals are exercised too.
    const long i = static_cast<long>(ix % (sz + 3)) - 1;
    const bool inRange = i >= 0 && i < sz;
    IObject* o = el % 13 == 12 ? nullptr : pool_[el % kPool];
    const IObject* x = o;
    const long before = P::cursorPosition(oc_);
    switch (op % 14) {
      case 0:
        expect(oc_->addFirst(o) == o, "addFirst result");
        inserted(0, o);
        break;
      case 1:
        expect(oc_->addLast(o) == o, "addLast result");
        inserted(sz, o);
        break;
      case 2:
        expect(oc_->addAfterIndex(o, i) == (inRange ? o : nullptr), "addAfterIndex result");
        inRange ? inserted(i + 1, o) : cursorAt(before);
        break;
      case 3:
        expect(oc_->addBeforeIndex(o, i) == (inRange ? o : nullptr), "addBeforeIndex result");
        inRange ? inserted(i, o) : cursorAt(before);
        break;
      case 4:
      case 5: {
        IObject* e = pool_[ix % kPool];
        const long k = find(x);
        const bool afterIt = op % 14 == 4;
        IObject* r = afterIt ? oc_->addAfter(e, x) : oc_->addBefore(e, x);
        expect(r == (k >= 0 ? e : nullptr), "addAfter/addBefore result");
        k >= 0 ? inserted(afterIt ? k + 1 : k, e) : cursorAt(before);
        break;
      }
      case 6:
        removed(oc_->removeFirst(), sz && model_[0] ? 0 : -1);
        break;
      case 7:
        removed(oc_->removeLast(), sz && model_.back() ? sz - 1 : -1);
        break;
      case 8:
        removed(oc_->removeIndex(i), inRange && model_[static_cast<size_t>(i)] ? i : -1);
        break;
      case 9:
        removed(oc_->remove(x), find(x));
        break;
      case 10:
        expect(oc_->atPut(i, o) == (inRange ? o : nullptr), "atPut result");
        if (inRange) model_[static_cast<size_t>(i)] = o;
        break;
      case 11: {
        const long k = find(x);
        expect(oc_->after(x) == (k >= 0 && k + 1 < sz ? model_[static_cast<size_t>(k + 1)] : nullptr),
               "after");
        expect(oc_->before(x) == (k > 0 ? model_[static_cast<size_t>(k - 1)] : nullptr), "before");
        break;
      }
      case 12: {
        const long to = i + el % 4;
        OrderedCollection* part = oc_->copyFromTo(i, to);
        if (inRange && to < sz) {
          expect(
              part && P::elements(part) == std::vector<IObject*>(model_.begin() + i, model_.begin() + to + 1),
              "copyFromTo contents");
          part->delRef();
        } else {
          expect(!part, "copyFromTo refusal");
        }
        cursorAt(before);
        break;
      }
      case 13:
        if (el % 8 == 0) {
          expect(oc_->removeAll(el % 16 ? nullptr : oc_) == oc_, "removeAll result");
          while (!model_.empty() && model_.front()) model_.pop_front();
        }
        break;
    }
    const std::string broken = P::check(oc_, false);
    expect(broken.empty(), broken);
    expect(P::elements(oc_) == std::vector<IObject*>(model_.begin(), model_.end()), "contents");
    expect(oc_->size() == static_cast<long>(model_.size()), "size");
  }

  void checkReferences() {
    for (int k = 0; k < kPool; ++k) {
      const long held = std::count(model_.begin(), model_.end(), pool_[k]);
      expect(vexbase::refCountOf(pool_[k]) == 1 + held, "reference count");
    }
  }

 private:
  void expect(bool ok, const std::string& what) const {
    if (!ok) throw Failure{what, step_};
  }

  // Where the search by value stops: the first equal element before a null.
  long find(const IObject* x) const {
    for (size_t k = 0; k < model_.size() && model_[k]; ++k)
      if (model_[k] == x) return static_cast<long>(k);
    return -1;
  }

  void inserted(long k, IObject* o) {
    model_.insert(model_.begin() + k, o);
    cursorAt(k);
  }

  void removed(IObject* e, long k) {
    if (k < 0) {
      expect(e == nullptr, "a removal that should give null");
      return;
    }
    expect(e == model_[static_cast<size_t>(k)], "removed element");
    model_.erase(model_.begin() + k);
    e->delRef();
    const long sz = static_cast<long>(model_.size());
    cursorAt(sz == 0 ? -1 : std::min(k, sz - 1));
  }

  void cursorAt(long at) const { expect(P::cursorPosition(oc_) == at, "cursor position"); }

  vexbase::testing::IntegerPool pool_;
  OrderedCollection* oc_;
  std::deque<IObject*> model_;
  int step_ = 0;
};

}  // namespace detail

/// The most steps one input runs.
constexpr int kMostSteps = 4000;

/// Runs the input \p data (see above). Returns "" or the first difference
/// with its step.
inline std::string run(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return "";
  static const long kSizes[] = {1, 2, 3, 4, 5, 16};
  try {
    detail::Run run(kSizes[data[0] % 6]);
    int n = 0;
    for (std::size_t at = 1; at + 3 <= size && n < kMostSteps; at += 3, ++n)
      run.step(data[at], data[at + 1], data[at + 2], n);
    run.checkReferences();
  } catch (const detail::Failure& f) {
    return f.what + " at step " + std::to_string(f.step);
  }
  return "";
}

}  // namespace orderedmodel
