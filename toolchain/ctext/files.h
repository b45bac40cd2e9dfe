// Files as the two source tools read and write them: only regular files are
// read (a FIFO would block, a directory or device is no source), and a file
// is replaced by renaming a fresh file over it, so a symbolic link in its
// place is replaced rather than written through, and a failed write leaves
// what was there.
#pragma once

#include <string>

namespace ctext {

/// Reads the regular file at `path` (a link to one counts); false when it is none or unreadable.
bool read_regular_file(const std::string& path, std::string* text);

/// Replaces `path` with a file holding `text`, keeping `mode` (0: as a new file gets); false on failure.
bool replace_file(const std::string& path, const std::string& text, unsigned mode = 0);

/// The permission bits of the file at `path`, or 0.
unsigned file_mode(const std::string& path);

}  // namespace ctext
