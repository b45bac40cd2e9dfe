// Placeholder POSIX platform layer.
#include "platform/platform.h"

#include <cstdlib>

const char* plat_getenv(const char* name) { return std::getenv(name); }
