#include "È.h"
    /* caf√© */  // È
    const char *s = "caf√©",
               c = 'È';
const wchar_t* w = L"√©È";
auto r = R"x(È)x";
int n = 1'000;