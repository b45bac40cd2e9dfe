// vexbase::ForwardIterator: what the collections' forward iterators share.
#pragma once

#include <cstddef>
#include <iterator>

namespace vexbase {

/// Base of a collection's forward iterator `It`, which defines the prefix
/// ++, * and ==: gives it the standard iterator types, the postfix ++ and !=.
/// `It` brings the postfix ++ in with `using ForwardIterator::operator++;`
/// (its own prefix ++ hides it otherwise).
template <class It, class Value, class Pointer = void, class Reference = Value>
class ForwardIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = Pointer;
  using reference = Reference;

  It operator++(int) {
    It& self = static_cast<It&>(*this);
    It before = self;
    ++self;
    return before;
  }
  friend bool operator!=(const It& a, const It& b) { return !(a == b); }
};

}  // namespace vexbase
