// Symbol export for the vexbase shared library.
#pragma once

#if defined(_WIN32)
#if defined(VEXBASE_BUILDING)
#define VEXBASE_API __declspec(dllexport)
#else
#define VEXBASE_API __declspec(dllimport)
#endif
#else
#define VEXBASE_API __attribute__((visibility("default")))
#endif
