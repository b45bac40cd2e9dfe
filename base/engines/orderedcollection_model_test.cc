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
  std::mt19937 rng(GetParam());
  for (int size = 0; size < orderedmodel::kBlockSizeChoices; ++size) {
    const std::vector<std::uint8_t> ops = orderedmodel::randomInput(rng, size, kSteps);
    EXPECT_EQ(orderedmodel::run(ops.data(), ops.size()), "") << "block size choice " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OrderedCollectionModel, ::testing::Values(5u, 11u, 77u));

}  // namespace
