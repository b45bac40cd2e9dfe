#include "tools/vexa-settings/settings_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/userstore.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

// Each test works on an empty store of its own: a file in a temporary
// directory on POSIX, a registry key of its own on Windows.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vexa-tool-" + std::to_string(plat_process_id()));
    fs::remove_all(dir_);
#ifdef _WIN32
    redirect("Software\\Orvant\\Test-" + std::to_string(plat_process_id()));
#else
    redirect((dir_ / "store" / "environment").string());
#endif
  }
  void TearDown() override {
    plat_store_redirect_for_test(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void redirect(const std::string& where) {
    store_at_ = where;
    plat_store_redirect_for_test(store_at_.c_str());
  }
  struct Result {
    int status;
    std::string out, err;
  };
  Result run(std::vector<const char*> args) {
    args.insert(args.begin(), "vexa-settings");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = settings_tool_main(static_cast<int>(args.size()), args.data(), out, err);
    Result r{status, slurp(out), slurp(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }
  fs::path dir_;
  std::string store_at_;
};

TEST_F(Tool, CommandSequence) {
  struct Step {
    std::vector<const char*> args;
    int status;
    const char* out;
    const char* err_part;  // a piece of the message, "" for none
  } steps[] = {
      {{"get", "DBLANG"}, TOOL_NOT_SET, "", ""},
      {{"set", "dblang", "en_us"}, TOOL_OK, "", ""},
      {{"get", "DBLang"}, TOOL_OK, "en_us\n", ""},
      {{"set", "DBLANG", "fr_fr"}, TOOL_OK, "", ""},
      {{"set", "DBDATE", "MDY4/XYZ"}, TOOL_OK, "", "at most 5 characters"},
      {{"get", "DBDATE"}, TOOL_OK, "MDY4/\n", ""},
      {{"set", "DELIMIDENT", "yes"}, TOOL_OK, "", ""},
      {{"get", "DELIMIDENT"}, TOOL_OK, "y\n", ""},
      {{"set", "CLIENT_LOCALE", "en_us.8859-1"}, TOOL_OK, "", ""},
      {{"list"}, TOOL_OK, "DBDATE=MDY4/\nDBLANG=fr_fr\nCLIENT_LOCALE=en_us.8859-1\nDELIMIDENT=y\n", ""},
      {{"unset", "DBLANG"}, TOOL_OK, "", ""},
      {{"get", "DBLANG"}, TOOL_NOT_SET, "", ""},
      {{"set", "DBLANG", ""}, TOOL_OK, "", ""},
      {{"get", "DBLANG"}, TOOL_NOT_SET, "", ""},
  };
  for (const Step& s : steps) {
    Result r = run(s.args);
    std::string what = s.args[0] + std::string(" ") + (s.args.size() > 1 ? s.args[1] : "");
    EXPECT_EQ(r.status, s.status) << what;
    EXPECT_EQ(r.out, s.out) << what;
    EXPECT_NE(r.err.find(s.err_part), std::string::npos) << what << ": " << r.err;
    if (!*s.err_part) {
      EXPECT_EQ(r.err, "") << what;
    }
  }
}

TEST_F(Tool, RefusedCommands) {
  struct Case {
    std::vector<const char*> args;
    const char* err_part;
  } cases[] = {
      {{}, "usage:"},
      {{"frobnicate"}, "usage:"},
      {{"get"}, "usage:"},
      {{"set", "DBLANG"}, "usage:"},
      {{"list", "extra"}, "usage:"},
      {{"set", "NOT_A_SETTING", "x"}, "'NOT_A_SETTING' is not a known setting"},
      {{"get", "CPU"}, "'CPU' is not a known setting"},
      {{"set", "win32user", "me"}, "'WIN32USER' is a process-only setting"},
      {{"unset", "WIN32PASS"}, "'WIN32PASS' is a process-only setting"},
      {{"set", "DBLANG", "a\nDBPATH=b"}, "line break"},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.status, TOOL_USAGE) << c.err_part;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"get", "DBPATH"}).status, TOOL_NOT_SET);
  Result help = run({"--help"});
  EXPECT_EQ(help.status, TOOL_OK);
  EXPECT_EQ(help.out.rfind("usage: vexa-settings list\n", 0), 0u) << help.out;
}

#ifndef _WIN32
TEST_F(Tool, UnwritableStore) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "afile") << "a file where the directory should be";
  redirect((dir_ / "afile" / "environment").string());
  Result r = run({"set", "DBLANG", "en"});
  EXPECT_EQ(r.status, TOOL_STORE_FAIL);
  EXPECT_NE(r.err.find("cannot write the settings store"), std::string::npos) << r.err;
}
#endif

}  // namespace
