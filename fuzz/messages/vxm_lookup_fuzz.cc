// Any bytes as a message file, any message number, any buffer size: the
// lookup yields one of its result codes and stays inside the buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/locale/locale.h"
#include "client/locale/locale_internal.h"
#include "client/messages/catalog.h"
#include "client/messages/messages.h"
#include "client/settings/settings.h"
#include "platform/platform.h"

namespace {

std::string dir;

const char* setting(const char* name) { return std::strcmp(name, "ORVANTDIR") == 0 ? dir.c_str() : nullptr; }
int no_export(const char*, const char*) { return 0; }

void write(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

bool allowed(int32_t r) {
  return r == 0 || r == -1232 || r == -1227 || r == -1228 || r == -1229 || r == -1230 || r == -1231 ||
         r == -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (dir.empty()) {
    auto path =
        std::filesystem::temp_directory_path() / ("vexa-vxm-fuzz-" + std::to_string(plat_process_id()));
    std::filesystem::create_directories(path);
    dir = path.string();
    settings_seam_for_test(setting, no_export);
  }
  if (size < 6) return 0;
  int32_t number =
      static_cast<int32_t>(static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
                           static_cast<uint32_t>(data[2]) << 8 | data[3]);
  int16_t buffer_size = static_cast<int16_t>((data[4] << 8 | data[5]) & 0x7FFF);
  if (buffer_size == 0) buffer_size = 1;
  write(dir + "/os.vxm", data + 6, size - 6);
  write(dir + "/vexaexe.vxm", data + 6, size - 6);
  catalog_reset_for_test();
  // An exact-size heap buffer, so a write past it is caught.
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(buffer_size)));
  int16_t length = 0;
  int32_t r = message_lookup(number, buffer, buffer_size, &length);
  if (!allowed(r)) std::abort();
  if (std::memchr(buffer, 0, static_cast<size_t>(buffer_size)) == nullptr) std::abort();
  // A second lookup exercises the block cache of the open file.
  r = message_lookup(number ^ 1, buffer, buffer_size, &length);
  if (!allowed(r)) std::abort();
  std::free(buffer);
  return 0;
}
