// A consumer of the installed library: counts words with a Dictionary,
// walks it with range-for and forEach, and holds everything in Refs.
#include <vexbase/vexbase.h>

#include <cstdio>

#if CONSUMER_STD == 14
static_assert(__cplusplus == 201402L, "built as C++14");
#elif CONSUMER_STD == 17
static_assert(__cplusplus == 201703L, "built as C++17");
#endif

using vexbase::makeRef;
using vexbase::Ref;

int main() {
  const int words[] = {3, 1, 3, 2, 3, 1};
  auto counts = makeRef<Dictionary>();
  for (int w : words) {
    auto key = makeRef<Integer>(w);
    auto* old = static_cast<Integer*>(counts->atGet(key.get()));
    auto next = makeRef<Integer>(old ? old->getValue() + 1 : 1);
    counts->atPut(key.get(), next.get());
  }
  int total = 0;
  vexbase::forEach(*counts, [&total](IObject* n) { total += static_cast<Integer*>(n)->getValue(); });
  for (Association* a : *counts)
    std::printf("%d:%d ", static_cast<Integer*>(a->key())->getValue(),
                static_cast<Integer*>(a->value())->getValue());
  std::printf("total %d\n", total);
  return total == 6 ? 0 : 1;
}
