// Opening the files the client support code reads and writes: only regular
// files for reading, never through a planted link for writing, and never
// inherited by the tools the driver starts.
#pragma once

#include <cstdio>

/// True when `path` names a regular file the process may read. A directory,
/// FIFO or device counts as missing; the test never blocks.
bool plat_is_readable_file(const char* path);

/// Opens a regular file for binary reading, close-on-exec. Yields null when
/// the file is missing, unreadable or not a regular file; a FIFO or device
/// at `path` never blocks the open.
std::FILE* plat_open_regular_file(const char* path);

/// Creates or truncates `path` for binary writing, close-on-exec, readable
/// by the owner only when it is created. A symbolic link at `path` is never
/// followed: the open then fails and yields null.
std::FILE* plat_create_private_file(const char* path);
