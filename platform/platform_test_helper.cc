// Child program for the platform tests:
//   helper exit N          exits with status N
//   helper args FILE ...   writes each later argument on its own line to FILE
//   helper append FILE T   appends the line T to FILE
//   helper signal          ends by a signal
//   helper cmdline FILE    writes its raw command line to FILE (Windows)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 100;
    for (int i = 3; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "append") == 0) {
    std::FILE* f = std::fopen(argv[2], "ab");
    if (!f) return 100;
    std::fprintf(f, "%s\n", argv[3]);
    return std::fclose(f) == 0 ? 0 : 101;
  }
  if (argc >= 2 && std::strcmp(argv[1], "signal") == 0) {
    std::raise(SIGTERM);
    std::abort();
  }
#ifdef _WIN32
  if (argc >= 3 && std::strcmp(argv[1], "cmdline") == 0) {
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 100;
    std::fputs(GetCommandLineA(), f);
    return std::fclose(f) == 0 ? 0 : 101;
  }
#endif
  return 99;
}
