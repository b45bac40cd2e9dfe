// Shared fixture pieces for the catalog tests: settings from a table, a
// scratch installation directory and message files written into it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/locale/locale_internal.h"
#include "client/messages/catalog.h"
#include "client/settings/settings.h"
#include "platform/platform.h"
#include "tools/vexamsg/msgsrc.h"

namespace catalog_test {

inline std::map<std::string, std::string> settings;
inline std::map<std::string, std::string> exported;

inline const char* read_setting(const char* name) {
  auto it = settings.find(name);
  return it == settings.end() ? nullptr : it->second.c_str();
}

inline int record_export(const char* name, const char* value) {
  exported[name] = value;
  return 0;
}

/// Resets the catalog and locale state around each test and gives it a
/// scratch directory as ORVANTDIR.
class CatalogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.clear();
    exported.clear();
    settings_seam_for_test(read_setting, record_export);
    locale_reset_for_test();
    catalog_reset_for_test();
    catalog_seam_for_test(nullptr);
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("vexa-cat-" + std::to_string(plat_process_id()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
    settings["ORVANTDIR"] = dir_.string();
  }

  void TearDown() override {
    catalog_reset_for_test();
    locale_reset_for_test();
    settings_seam_for_test(nullptr, nullptr);
    catalog_seam_for_test(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  /// Writes raw bytes as file `name` in the installation directory.
  void write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  /// Compiles a message source with our compiler and installs it as `name`.
  void write_messages(const std::string& name, const std::string& source) {
    std::vector<MsgEntry> entries;
    MsgError error;
    ASSERT_TRUE(parse_msg_source(source, &entries, &error)) << error.what;
    write_entries(name, entries);
  }

  void write_entries(const std::string& name, const std::vector<MsgEntry>& entries) {
    std::string bytes;
    MsgError error;
    ASSERT_TRUE(build_vxm(entries, &bytes, &error)) << error.what;
    write_bytes(name, bytes);
  }

  std::filesystem::path dir_;
};

}  // namespace catalog_test
