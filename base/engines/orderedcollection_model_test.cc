// OrderedCollection against std::deque under random operation strings from
// fixed seeds, at every block size the model driver picks, through the model
// driver that the ordered-collection fuzzer runs too.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ordered_model.h"

namespace {

class OrderedCollectionModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(OrderedCollectionModel, MatchesStdDequeAtEveryBlockSize) {
  constexpr int kSteps = 1500;
  constexpr int kBlockSizes = 6;  // the driver's choices for its first byte
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> byte(0, 255);
  for (int size = 0; size < kBlockSizes; ++size) {
    std::vector<std::uint8_t> ops(1 + 3 * kSteps);
    ops[0] = static_cast<std::uint8_t>(size);
    for (std::size_t k = 1; k < ops.size(); ++k) ops[k] = static_cast<std::uint8_t>(byte(rng));
    EXPECT_EQ(orderedmodel::run(ops.data(), ops.size()), "") << "block size choice " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OrderedCollectionModel, ::testing::Values(5u, 11u, 77u));

}  // namespace
