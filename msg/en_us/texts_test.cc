// The shipped English message files: every message the driver prints has a
// text that starts with its number and quotes its one argument, and the
// catalog's own fallbacks take the argument the catalog gives them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vexamsg/msgsrc.h"
#include "vexaexe/message_numbers.h"

namespace {

std::map<int32_t, std::string> read_messages(const char* name) {
  std::string path = VEXA_MSG_DIR "/";
#ifdef _WIN32
  if (path[0] == '/') path = "Z:" + path;
#endif
  path += name;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<MsgEntry> entries;
  MsgError error;
  EXPECT_TRUE(read_vxm(bytes, &entries, &error)) << path << ": " << error.what;
  std::map<int32_t, std::string> texts;
  for (const MsgEntry& e : entries) texts[e.number] = e.text;
  return texts;
}

/// The conversions of a text, in order, as their conversion letters ('%%' left out).
std::string conversions(const std::string& text) {
  std::string letters;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && std::string_view("-+ #0123456789.hl").find(text[j]) != std::string_view::npos)
      ++j;
    letters += j < text.size() ? text[j] : '?';
    i = j;
  }
  return letters;
}

TEST(ShippedMessages, DriverMessagesGiveTheNumberAndTheirArgument) {
  // The driver's messages as it names them, and whether each prints an argument.
  constexpr bool NO_ARG = false, WITH_ARG = true;
#define VEXA_MESSAGE_ENTRY(name, number, argument) {number, argument},
  const std::map<int32_t, bool> driver = {VEXA_DRIVER_MESSAGES(VEXA_MESSAGE_ENTRY)};
#undef VEXA_MESSAGE_ENTRY
  const auto texts = read_messages("vexaexe.vxm");
  for (const auto& [number, has_argument] : driver) {
    auto it = texts.find(number);
    ASSERT_NE(it, texts.end()) << number << " has no text";
    const std::string& text = it->second;
    EXPECT_EQ(text.rfind("%d: ", 0), 0u) << number << ": " << text;
    EXPECT_EQ(conversions(text), has_argument ? "ds" : "d") << number << ": " << text;
    if (has_argument) {
      EXPECT_NE(text.find("'%s'"), std::string::npos) << number << ": " << text;
    }
    EXPECT_EQ(text.back(), '\n') << number;
    EXPECT_LT(text.size(), 200u) << number << " does not fit the driver's buffer";
  }
  // Every text of the file has its name in the driver.
  for (const auto& [number, text] : texts) EXPECT_EQ(driver.count(number), 1u) << number << " has no name";
}

TEST(ShippedMessages, CatalogFallbacksTakeTheirOneArgument) {
  const auto texts = read_messages("os.vxm");
  struct Case {
    int32_t number;
    const char* conversions;
  } cases[] = {{32765, "s"}, {32766, "d"}};
  for (const Case& c : cases) {
    auto it = texts.find(c.number);
    ASSERT_NE(it, texts.end()) << c.number;
    EXPECT_EQ(conversions(it->second), c.conversions) << c.number << ": " << it->second;
  }
}

}  // namespace
