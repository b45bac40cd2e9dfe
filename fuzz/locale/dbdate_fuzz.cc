// The DBDATE check over any text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/locale/dbdate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string value(reinterpret_cast<const char*>(data), size);
  // The check sees the text up to the first zero byte; a result besides the two codes aborts.
  int r = check_dbdate(value.c_str());
  if (r != DBDATE_OK && r != DBDATE_REJECTED) std::abort();
  return 0;
}
