#include <cstdio>

#include "tools/vexa-settings/settings_tool.h"

int main(int argc, char** argv) { return settings_tool_main(argc, argv, stdout, stderr); }
