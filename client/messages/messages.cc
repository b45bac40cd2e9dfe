// Placeholder until the catalog lands: every lookup answers as if the file
// were missing.
#include "client/messages/messages.h"

#include <cstdio>

int32_t message_lookup(int32_t number, char* buffer, int16_t size, int16_t* length) {
  if (size <= 0) return -1227;
  std::snprintf(buffer, static_cast<std::size_t>(size), "Cannot open file '%s'\n", "vexaexe.vxm");
  if (length) *length = 0;
  (void)number;
  return -1227;
}

const char* locate_message_file(const char*) { return ""; }
