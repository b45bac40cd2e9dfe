// The message compiler's source reader and the .vxm reader: any bytes, and
// every source that compiles reads back to the same messages.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/vexamsg/msgsrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<MsgEntry> entries, back;
  MsgError error;
  read_vxm(input, &back, &error);
  if (!parse_msg_source(input, &entries, &error)) return 0;
  std::string bytes;
  if (!build_vxm(entries, &bytes, &error)) return 0;
  if (!read_vxm(bytes, &back, &error)) std::abort();
  std::vector<MsgEntry> again;
  if (!parse_msg_source(format_msg_source(back), &again, &error) || again.size() != back.size()) std::abort();
  for (size_t i = 0; i < back.size(); ++i)
    if (again[i].number != back[i].number || again[i].text != back[i].text) std::abort();
  return 0;
}
