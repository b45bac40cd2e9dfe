// Test and fuzz aid for the growable array and the ordered collection: reads
// the block chain and the cursor, reaches the protected cursor operations and
// checks the structural invariants. Include it in test programs only.
#pragma once

#include <vexbase/orderedcollection.h>
#include <vexbase/values.h>

#include <string>
#include <vector>

#include "vexbase_testing.h"

// Reaches the protected members of the arrays as pointers to members named
// through derived classes, so the library's headers need no friend for it.
struct GrowArrayPeek : GrowArray {
  static auto blockSizeOf() { return &GrowArrayPeek::blockSize; }
  static auto countOf() { return &GrowArrayPeek::count; }
  static auto curBlockOf() { return &GrowArrayPeek::curBlock; }
  static auto curIndexOf() { return &GrowArrayPeek::curIndex; }
  static auto firstBlockOf() { return &GrowArrayPeek::firstBlock; }
  static auto lastBlockOf() { return &GrowArrayPeek::lastBlock; }
  static auto atEndOf() { return &GrowArrayPeek::atEnd; }
  static auto getOf() { return &GrowArrayPeek::get; }
  static auto getNextOf() { return &GrowArrayPeek::getNext; }
  static auto getPrevOf() { return &GrowArrayPeek::getPrev; }
  static auto positionAtOf() { return &GrowArrayPeek::positionAt; }
  static auto positionAtFirstOf() { return &GrowArrayPeek::positionAtFirst; }
  static auto positionAtIndexOf() { return &GrowArrayPeek::positionAtIndex; }
  static auto positionAtLastOf() { return &GrowArrayPeek::positionAtLast; }
  static auto positionAtNextOf() { return &GrowArrayPeek::positionAtNext; }
  static auto positionAtPrevOf() { return &GrowArrayPeek::positionAtPrev; }
  static auto putNextOf() { return &GrowArrayPeek::putNext; }
  static auto putPrevOf() { return &GrowArrayPeek::putPrev; }
};
struct OrderedPeek : OrderedCollection {
  static auto firstIndexOf() { return &OrderedPeek::firstIndex; }
};

class GrowArrayProbe {
  using Peek = GrowArrayPeek;

 public:
  static GrowArrayNode* firstBlock(const GrowArray* a) { return (a->*Peek::firstBlockOf()); }
  static GrowArrayNode* lastBlock(const GrowArray* a) { return (a->*Peek::lastBlockOf()); }
  static GrowArrayNode* curBlock(const GrowArray* a) { return (a->*Peek::curBlockOf()); }
  static long curIndex(const GrowArray* a) { return (a->*Peek::curIndexOf()); }
  static long blockSize(const GrowArray* a) { return (a->*Peek::blockSizeOf()); }
  static long firstIndex(const OrderedCollection* o) { return (o->*OrderedPeek::firstIndexOf()); }

  // Protected operations, called through the virtual table as the library does.
  static IObject* get(GrowArray* a) { return (a->*Peek::getOf())(); }
  static IObject* getNext(GrowArray* a) { return (a->*Peek::getNextOf())(); }
  static IObject* getPrev(GrowArray* a) { return (a->*Peek::getPrevOf())(); }
  static IObject* putNext(GrowArray* a, IObject* o) { return (a->*Peek::putNextOf())(o); }
  static IObject* putPrev(GrowArray* a, IObject* o) { return (a->*Peek::putPrevOf())(o); }
  static int positionAt(GrowArray* a, const IObject* o) { return (a->*Peek::positionAtOf())(o); }
  static int positionAtFirst(GrowArray* a) { return (a->*Peek::positionAtFirstOf())(); }
  static int positionAtLast(GrowArray* a) { return (a->*Peek::positionAtLastOf())(); }
  static int positionAtIndex(GrowArray* a, long i) { return (a->*Peek::positionAtIndexOf())(i); }
  static int positionAtNext(GrowArray* a) { return (a->*Peek::positionAtNextOf())(); }
  static int positionAtPrev(GrowArray* a) { return (a->*Peek::positionAtPrevOf())(); }
  static int atEnd(const GrowArray* a) { return (a->*Peek::atEndOf())(); }

  /// The elements block by block, front to back.
  static std::vector<std::vector<IObject*>> blocks(const GrowArray* a) {
    std::vector<std::vector<IObject*>> out;
    for (GrowArrayNode* b = (a->*Peek::firstBlockOf()); b; b = b->next)
      out.emplace_back(b->slots, b->slots + b->used);
    return out;
  }

  /// All elements in order, read from the blocks (no cursor moves).
  static std::vector<IObject*> elements(const GrowArray* a) {
    std::vector<IObject*> out;
    for (auto& b : blocks(a)) out.insert(out.end(), b.begin(), b.end());
    return out;
  }

  /// The chain as text, "[1 2 3] [4]": Integers by value, null as "-",
  /// anything else by class name.
  static std::string layout(const GrowArray* a) {
    std::string out;
    for (auto& b : blocks(a)) {
      if (!out.empty()) out += ' ';
      out += '[';
      for (size_t i = 0; i < b.size(); ++i) {
        if (i) out += ' ';
        out += name(b[i]);
      }
      out += ']';
    }
    return out;
  }

  static std::string name(const IObject* e) {
    if (!e) return "-";
    CString s;
    e->printString(s);
    return s.str();
  }

  /// The element index the cursor names; -1 when reset, -2 when the cursor
  /// block is not in the chain.
  static long cursorPosition(const GrowArray* a) {
    if ((a->*Peek::curIndexOf()) == -1 && (a->*Peek::curBlockOf()) == (a->*Peek::firstBlockOf())) return -1;
    long before = 0;
    for (GrowArrayNode* b = (a->*Peek::firstBlockOf()); b; b = b->next) {
      if (b == (a->*Peek::curBlockOf())) return before + (a->*Peek::curIndexOf());
      before += b->used;
    }
    return -2;
  }

  /// Empty when the structure is sound, else what is wrong. \p packed asks
  /// for the growable array's rule that every block but the last is full;
  /// without it, the ordered collection's rules apply. \p blockless allows
  /// the state left by a direct clear (no block, no element).
  static std::string check(const GrowArray* a, bool packed, bool blockless = false) {
    if (!(a->*Peek::firstBlockOf())) {
      if (blockless && !(a->*Peek::lastBlockOf()) && !(a->*Peek::curBlockOf()) &&
          (a->*Peek::countOf()) == 0 && (a->*Peek::curIndexOf()) == -1)
        return {};
      return "no block";
    }
    if ((a->*Peek::firstBlockOf())->prev) return "first block has a previous block";
    long total = 0;
    long n = 0;
    bool cursorSeen = false;
    for (GrowArrayNode* b = (a->*Peek::firstBlockOf()); b; b = b->next, ++n) {
      if (b->capacity != (a->*Peek::blockSizeOf()))
        return "block " + std::to_string(n) + " has capacity " + std::to_string(b->capacity);
      if (b->used < 0 || b->used > b->capacity) return "block " + std::to_string(n) + " used out of range";
      for (long i = b->used; i < b->capacity; ++i)
        if (b->slots[i]) return "block " + std::to_string(n) + " keeps an element past used";
      if (b->next && b->next->prev != b) return "broken back link after block " + std::to_string(n);
      if (!b->next && b != (a->*Peek::lastBlockOf())) return "chain does not end at lastBlock";
      if (packed && b->next && b->used != b->capacity) return "block " + std::to_string(n) + " is not full";
      if (!packed && b->used == 0 &&
          ((a->*Peek::countOf()) != 0 || b != (a->*Peek::firstBlockOf()) || b->next))
        return "empty block " + std::to_string(n);
      if (b == (a->*Peek::curBlockOf())) cursorSeen = true;
      total += b->used;
    }
    if (total != (a->*Peek::countOf()))
      return "count " + std::to_string((a->*Peek::countOf())) + " but blocks hold " + std::to_string(total);
    if (!cursorSeen) return "cursor block outside the chain";
    const bool reset =
        (a->*Peek::curIndexOf()) == -1 && (a->*Peek::curBlockOf()) == (a->*Peek::firstBlockOf());
    if (!reset &&
        ((a->*Peek::curIndexOf()) < 0 || (a->*Peek::curIndexOf()) >= (a->*Peek::curBlockOf())->used))
      return "cursor index " + std::to_string((a->*Peek::curIndexOf())) + " names no element";
    return {};
  }
};

namespace vexbase::testing {

/// Integers 0 .. n-1, each owned by the pool (count 1), released with it.
struct IntegerPool {
  explicit IntegerPool(int n) {
    for (int i = 0; i < n; ++i) items.push_back(Integer::create(i));
  }
  ~IntegerPool() {
    for (IObject* e : items) e->delRef();
  }
  IntegerPool(const IntegerPool&) = delete;
  IntegerPool& operator=(const IntegerPool&) = delete;
  Integer* operator[](size_t i) const { return items[i]; }
  std::vector<Integer*> items;
};

#if defined(VEXBASE_TEST_HOOKS)
/// One step of an allocation-failure sweep: the nth counted allocation
/// fails (once, or from then on when sticky).
class FailurePoint {
 public:
  FailurePoint(unsigned long nth, bool sticky) : nth_(nth), sticky_(sticky) {}

  enum Outcome { completed, threwCreateFailed, threwOther };

  /// Runs \p op with the hook armed and reports how it ended.
  template <class Op>
  Outcome attempt(Op op) {
    vexbaseFailCreateAt(nth_, sticky_);
    Outcome r = completed;
    try {
      op();
    } catch (IObjectError e) {
      r = e == createFailed ? threwCreateFailed : threwOther;
    } catch (...) {
      r = threwOther;
    }
    reached_ = reached_ || vexbaseCreateCount() >= nth_;
    vexbaseFailCreateAt(0, false);
    return r;
  }

  bool reached() const { return reached_; }
  unsigned long nth() const { return nth_; }
  bool sticky() const { return sticky_; }

 private:
  unsigned long nth_;
  bool sticky_;
  bool reached_ = false;
};

/// Calls \p run(point) for the 1st, 2nd, ... allocation failing, once and
/// sticky, until a run no longer reaches the failing allocation. \p run
/// builds its fixture, runs the operation with point.attempt and checks.
template <class Run>
void forEachAllocationFailure(Run run) {
  for (bool sticky : {false, true}) {
    for (unsigned long n = 1; n < 10000; ++n) {
      FailurePoint point(n, sticky);
      run(point);
      if (!point.reached()) break;
    }
  }
}
#endif

}  // namespace vexbase::testing
