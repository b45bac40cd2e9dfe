// Two threads, each working on objects of its own, run at once under
// ThreadSanitizer: the library keeps no state that such objects share (the
// process-wide state, class records, the dependents registry and the nil
// singleton, is left alone here, as the thread rules require). Exits 0 when
// both threads got the results they expect and the sanitizer saw no race.
#include <vexbase/vexbase.h>

#include <cstdio>
#include <string>
#include <thread>

using vexbase::makeRef;
using vexbase::Ref;

namespace {

constexpr int kRounds = 200;
constexpr int kElements = 64;

// Builds, walks, copies and empties one set of containers; true when every
// result is what a single thread would get.
bool work(int seed) {
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    auto dict = makeRef<Dictionary>();
    auto ordered = makeRef<OrderedCollection>(8);
    auto tree = makeRef<Btree>();
    auto set = makeRef<Set>();
    for (int i = 0; i < kElements; ++i) {
      auto key = makeRef<Integer>(seed + (i * 7) % kElements);
      auto value = makeRef<Integer>(i);
      dict->atPut(key.get(), value.get());
      ordered->addFirst(key.get());
      tree->add(key.get());
      set->add(value.get());
    }
    long sum = 0;
    for (IObject* e : *tree) sum += static_cast<Integer*>(e)->getValue() - seed;
    vexbase::forEach(*ordered, [&sum](IObject* e) { sum -= static_cast<Integer*>(e)->getValue(); });
    ok = ok && sum == -static_cast<long>(seed) * kElements;
    auto copy = Ref<IObject>::adopt(dict->deepCopy());
    ok = ok && static_cast<Dictionary*>(copy.get())->size() == kElements;
    auto values = Ref<Collection>::adopt(set->asOrderedCollection());
    ok = ok && values->size() == kElements;
    CString text;
    tree->commaDelimited(text);
    ok = ok && !text.IsEmpty();
    for (int i = 0; i < kElements / 2; ++i) Ref<IObject>::adopt(ordered->removeFirst());
    ok = ok && ordered->size() == kElements / 2;
    dict->removeAll(nullptr);
    ok = ok && dict->size() == 0;
  }
  return ok;
}

}  // namespace

int main() {
  bool first = false;
  bool second = false;
  std::thread a([&first] { first = work(0); });
  std::thread b([&second] { second = work(1000); });
  a.join();
  b.join();
  std::printf("threads: %s %s\n", first ? "ok" : "wrong", second ? "ok" : "wrong");
  return first && second ? 0 : 1;
}
