#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/vexa-settings/settings_tool.h"

int main(int argc, char** argv) {
  int status = settings_tool_main(argc, argv, stdout, stderr);
  // A full disk may only show when the output is closed: a listing saved
  // with `list > file` must not look complete when it is not. Standard
  // output closed from the start (>&-) fails only when something was
  // written to it: a `set` has nothing to say.
  bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (((std::fclose(stdout) != 0 && errno != EBADF) || lost) && status != TOOL_OUTPUT_FAIL) {
    std::fprintf(stderr, "vexa-settings: cannot write the output: %s\n", std::strerror(errno));
    status = TOOL_OUTPUT_FAIL;
  }
  return status;
}
