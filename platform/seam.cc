// The platform's test seam: what stands in for the operating system's
// process and file services while tests run.
#include "platform/platform.h"

namespace {
PlatSeam seam{};
}  // namespace

void plat_seam_for_test(const PlatSeam& replacement) { seam = replacement; }

const PlatSeam& plat_seam() { return seam; }
