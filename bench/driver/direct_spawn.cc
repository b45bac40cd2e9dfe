// The peer program of the driver benchmark: starts the tool sequence of a
// vexa run on N .vq files directly, as a program of its own, with nothing
// but the C library:
//   direct_spawn INSTALLDIR BINDIR N
// per file the preprocessor and the filter, then one compile, the response
// file and the link.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kMaxFiles = 100;
constexpr int kCompileOptions = 7;

int spawn(const char* path, char* const* argv) {
  pid_t pid;
  if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const char* install = argv[1];
  const char* bin = argv[2];
  int n = std::atoi(argv[3]);
  if (n < 1 || n > kMaxFiles) return 2;
  char pre[512], filter[512], cl[512], link[512], include[512];
  std::snprintf(pre, sizeof pre, "%s/lib/vexac", install);
  std::snprintf(filter, sizeof filter, "%s/lib/vexamf", install);
  std::snprintf(cl, sizeof cl, "%s/cl.exe", bin);
  std::snprintf(link, sizeof link, "%s/link.exe", bin);
  std::snprintf(include, sizeof include, "-I%s\\incl\\vexa", install);
  static char sources[kMaxFiles][16], objects[kMaxFiles][16];
  char* compile[kCompileOptions + kMaxFiles + 1] = {
      const_cast<char*>("cl.exe"),  const_cast<char*>("-c"),         include,
      const_cast<char*>("/D_X86_"), const_cast<char*>("/D_CONSOLE"), const_cast<char*>("/MD"),
      const_cast<char*>("/DWIN32")};
  int status = 0;
  for (int i = 0; i < n; ++i) {
    char vq[16];
    std::snprintf(vq, sizeof vq, "f%d.vq", i);
    std::snprintf(sources[i], sizeof sources[i], "f%d.c", i);
    std::snprintf(objects[i], sizeof objects[i], "f%d.obj", i);
    char* pre_args[] = {pre, vq, nullptr};
    char* filter_args[] = {filter, sources[i], nullptr};
    status |= spawn(pre, pre_args);
    status |= spawn(filter, filter_args);
    compile[kCompileOptions + i] = sources[i];
  }
  compile[kCompileOptions + n] = nullptr;
  status |= spawn(cl, compile);
  std::FILE* lnk = std::fopen("f0.lnk", "w");
  if (!lnk) return 1;
  std::fputs(" -OUT:f0.exe -MAP -SUBSYSTEM:CONSOLE", lnk);
  for (int i = 0; i < n; ++i) std::fprintf(lnk, " %s", objects[i]);
  std::fprintf(lnk, " %s\\lib\\vexrunt.lib netapi32.lib wsock32.lib user32.lib winmm.lib\n", install);
  std::fclose(lnk);
  char* link_args[] = {const_cast<char*>("link.exe"), const_cast<char*>("@f0.lnk"), nullptr};
  status |= spawn(link, link_args);
  return status == 0 ? 0 : 1;
}
