// The model driver of the ordered collection, shared by its model test
// (random operation strings from fixed seeds) and the ordered-collection
// fuzzer (any bytes): an OrderedCollection run side by side with a
// std::deque. Contents, returned elements, cursor position, reference counts
// and the block structure are compared after every step.
//
// Input: byte 0 picks the block size (1 to 5, or 16); then each operation
// takes three bytes: the operation, an index and an element (or probe).
// A run may be given the collection to drive (a subclass) and may be kept
// free of null elements.
#pragma once

#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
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
  // Takes over the reference of `oc`.
  Run(OrderedCollection* oc, bool nulls) : pool_(kPool), oc_(oc), nulls_(nulls) {}
  ~Run() { oc_->delRef(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void step(std::uint8_t op, std::uint8_t ix, std::uint8_t el, int n) {
    step_ = n;
    const long sz = static_cast<long>(model_.size());
    // Indexes reach one past each end so that refusals are exercised too.
    const long i = static_cast<long>(ix % (sz + 3)) - 1;
    const bool inRange = i >= 0 && i < sz;
    IObject* o = nulls_ && el % 13 == 12 ? nullptr : pool_[el % kPool];
    const IObject* x = o;
    const long before = P::cursorPosition(oc_);
    switch (op % 16) {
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
        const bool afterIt = op % 16 == 4;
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
        if (inRange && !model_[static_cast<size_t>(i)])
          cursorAt(i);  // a null is not removed, but is positioned on
        break;
      case 9:
        removed(oc_->remove(x), find(x));
        break;
      case 10:
        expect(oc_->atPut(i, o) == (inRange ? o : nullptr), "atPut result");
        if (inRange) {
          model_[static_cast<size_t>(i)] = o;
          cursorAt(i);
        }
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
      case 14: {
        long k = -1;
        for (long j = sz - 1; j >= 0 && k < 0; --j)
          if (model_[static_cast<size_t>(j)] && model_[static_cast<size_t>(j)] == x) k = j;
        expect(oc_->indexOf(x) == k, "indexOf");
        break;
      }
      case 15: {
        // Both walks see every element; finished walks put the cursor back.
        std::vector<IObject*> seen;
        auto record = [](IObject* e, void* d) -> IObject* {
          static_cast<std::vector<IObject*>*>(d)->push_back(e);
          return nullptr;
        };
        expect(oc_->eachDo(record, &seen) == nullptr, "eachDo result");
        expect(oc_->reverseDoWith(record, &seen) == nullptr, "reverseDoWith result");
        std::vector<IObject*> expected(model_.begin(), model_.end());
        expected.insert(expected.end(), model_.rbegin(), model_.rend());
        expect(seen == expected, "walk order");
        cursorAt(before);
        break;
      }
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
  bool nulls_;
  int step_ = 0;
};

}  // namespace detail

/// The most steps one input runs.
constexpr int kMostSteps = 4000;

/// The block sizes a run picks from (byte 0 of its input).
constexpr int kBlockSizeChoices = 6;

/// How a run makes its collection from the block size.
using Create = OrderedCollection* (*)(long blockSize);

/// Runs the input \p data (see above) on the collection \p create makes,
/// with null elements when \p nulls. Returns "" or the first difference
/// with its step.
inline std::string run(const std::uint8_t* data, std::size_t size, Create create = &OrderedCollection::create,
                       bool nulls = true) {
  if (size < 1) return "";
  static const long kSizes[kBlockSizeChoices] = {1, 2, 3, 4, 5, 16};
  try {
    detail::Run run(create(kSizes[data[0] % kBlockSizeChoices]), nulls);
    int n = 0;
    for (std::size_t at = 1; at + 3 <= size && n < kMostSteps; at += 3, ++n)
      run.step(data[at], data[at + 1], data[at + 2], n);
    run.checkReferences();
  } catch (const detail::Failure& f) {
    return f.what + " at step " + std::to_string(f.step);
  }
  return "";
}

/// An input of \p steps random operations drawn from \p rng, with the block
/// size choice \p blockSizeChoice in its first byte.
inline std::vector<std::uint8_t> randomInput(std::mt19937& rng, int blockSizeChoice, int steps) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::uint8_t> ops(1 + 3 * static_cast<std::size_t>(steps));
  ops[0] = static_cast<std::uint8_t>(blockSizeChoice);
  for (std::size_t k = 1; k < ops.size(); ++k) ops[k] = static_cast<std::uint8_t>(byte(rng));
  return ops;
}

}  // namespace orderedmodel
