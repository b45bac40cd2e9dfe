// The message catalog's per-process state, shared by the lookup and the
// file location, and the catalog's test seams.
#pragma once

#include <cstdint>
#include <cstdio>

#include "client/messages/vxm.h"

constexpr int CATALOG_PATH_SIZE = 128;
constexpr int CATALOG_BLOCK_RECORDS = 8;

struct CatalogState {
  std::FILE* file;                                               ///< the open message file, or null
  char name[CATALOG_PATH_SIZE];                                  ///< its name in the message file table
  long file_size;                                                ///< its length in bytes
  int record_size;                                               ///< 8 (short format) or 10 (long format)
  int16_t count;                                                 ///< its record count
  unsigned char block[CATALOG_BLOCK_RECORDS * VXM_LONG_RECORD];  ///< the last index block read
  int block_records;                                             ///< records held in `block`
  char path[CATALOG_PATH_SIZE];  ///< the path last built by locate_message_file
  char orvantdir[256];           ///< ORVANTDIR once found
  bool have_orvantdir;
  char language[CATALOG_PATH_SIZE];  ///< DBLANG (or LANG) once found
  bool have_language;
};

/// The catalog state, created on first use; null when it cannot be allocated.
CatalogState* catalog_state();

/// The catalog's one reset for tests: closes the open file and forgets the
/// catalog state and its read counts. The seam stays as set.
void catalog_reset_for_test();

/// Test seam: `file_test` replaces the platform's read test for candidate
/// paths (null restores it).
void catalog_seam_for_test(bool (*file_test)(const char* path));

/// The catalog's index reads since the last reset, as tests see them.
struct CatalogProbe {
  long index_reads;  ///< index blocks read
  long index_end;    ///< the furthest file offset a block read reached (one past its last byte)
};
CatalogProbe catalog_probe_for_test();
