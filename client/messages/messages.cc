// Message texts by number from the product's message files: the message
// file table, one open file, an 80-byte index block cache and a block-wise
// binary search over the file's sorted index.
#include "client/messages/messages.h"

#include <cstring>

#include "client/locale/dbdate.h"
#include "client/locale/locale.h"
#include "client/messages/catalog.h"
#include "client/messages/format.h"
#include "client/messages/vxm.h"
#include "platform/alloc.h"
#include "platform/files.h"

namespace {

struct MessageFileRow {
  uint16_t component;  ///< non-zero; a zero code ends the table
  int32_t lowest;
  int32_t highest;
  const char* file;
};

constexpr MessageFileRow MESSAGE_FILES[] = {
    // clang-format off
    {1, 1, 99, "os.vxm"},
    {1, 32765, 32766, "os.vxm"},
    {1, 55900, 55950, "vexaexe.vxm"},
    {0, 0, 0, nullptr},
    // clang-format on
};
constexpr const char* DEFAULT_FILE = "os.vxm";

constexpr int32_t MSG_CANNOT_OPEN = 32765;
constexpr int32_t MSG_UNKNOWN_NUMBER = 32766;

enum Result : int32_t {
  R_OK = 0,
  R_CUT = -1232,
  R_CANNOT_OPEN = -1227,
  R_NOT_FOUND = -1228,
  R_BAD_MAGIC = -1229,
  R_NO_PATH = -1230,
  R_BAD_READ = -1231,
  R_NO_STATE = -406,
  R_FALLBACK_MISSING = -1,
};

struct LocaleText {
  int code;
  const char* text;
};

constexpr LocaleText LOCALE_TEXTS[] = {
    // clang-format off
    {LOCALE_CANNOT_LOAD, "Unable to load locale categories."},
    {LOCALE_NO_MEMORY, "Memory allocation failed during locale processing."},
    {LOCALE_NO_CONVERTER, "Error opening required code-set conversion object file."},
    {LOCALE_STRUCTURE, "An error occurred during locale structure creation."},
    {LOCALE_ENVIRONMENT, "An error occurred during environment variable processing."},
    {LOCALE_BAD_ARGUMENT, "Internal error.  Illegal argument for locale initialization."},
    {LOCALE_MIXED_CODESETS, "Code sets of the locale categories are not the same."},
    {DBDATE_REJECTED, "Date conversion format must contain a month, day, and year component."},
    // clang-format on
};
constexpr const char* CANNOT_OPEN_FORMAT = "Cannot open file '%s'\n";
constexpr const char* UNKNOWN_NUMBER_FORMAT = "Unknown error message number '%d'\n";

CatalogState* catalog = nullptr;
long index_reads = 0;
long index_end = 0;

const char* file_for(int32_t number) {
  const int64_t n = number < 0 ? -static_cast<int64_t>(number) : number;
  for (const MessageFileRow* row = MESSAGE_FILES; row->component != 0; ++row)
    if (n >= row->lowest && n <= row->highest) return row->file;
  return DEFAULT_FILE;
}

/// Copies `text` into the buffer, cut to size - 1 bytes and terminated.
void put_text(char* buffer, int16_t size, const char* text) {
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

VxmRecord record_at(const CatalogState* s, int i) {
  return vxm_decode_record(s->block + i * s->record_size, s->record_size);
}

/// Reads `n` bytes at `offset`; yields the count read. Every file read of
/// the catalog goes through here.
size_t read_at(std::FILE* f, long offset, void* into, size_t n) {
  if (std::fseek(f, offset, SEEK_SET) != 0) return 0;
  return std::fread(into, 1, n, f);
}

void close_file(CatalogState* s) {
  s->block_records = 0;
  s->name[0] = '\0';
  if (s->file) std::fclose(s->file);
  s->file = nullptr;
}

int32_t open_file(CatalogState* s, const char* name) {
  close_file(s);
  const char* path = locate_message_file(name);
  if (!path) return R_NO_PATH;
  // Only a regular file opens: a FIFO or device at the path never blocks.
  std::FILE* f = plat_open_regular_file(path);
  if (!f) return R_CANNOT_OPEN;
  unsigned char header[VXM_HEADER_SIZE];
  uint32_t magic = read_at(f, 0, header, sizeof header) == sizeof header ? vxm_get16(header) : 0;
  const int record_size = vxm_record_size(magic);
  if (record_size == 0) {
    std::fclose(f);
    return R_BAD_MAGIC;
  }
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  if (size < VXM_HEADER_SIZE) {
    std::fclose(f);
    return R_CANNOT_OPEN;
  }
  s->file = f;
  s->file_size = size;
  s->record_size = record_size;
  s->count = static_cast<int16_t>(vxm_get16(header + 2));
  std::memcpy(s->name, name, std::strlen(name) + 1);
  return R_OK;
}

bool scan_block(const CatalogState* s, int32_t number, VxmRecord* found) {
  for (int i = 0; i < s->block_records; ++i) {
    VxmRecord r = record_at(s, i);
    if (r.number == number) {
      *found = r;
      return true;
    }
  }
  return false;
}

/// Block-wise binary search: reads up to eight records from the middle
/// position, never past the last record.
int32_t search(CatalogState* s, int32_t number, VxmRecord* found) {
  const int count = s->count;
  const int block = count < CATALOG_BLOCK_RECORDS ? count : CATALOG_BLOCK_RECORDS;
  int lo = 0, hi = count - 1;
  while (hi >= lo) {
    const int mid = lo + (hi - lo) / 2;
    const int want = block < count - mid ? block : count - mid;
    const size_t bytes = static_cast<size_t>(want) * static_cast<size_t>(s->record_size);
    const long at = VXM_HEADER_SIZE + static_cast<long>(mid) * s->record_size;
    ++index_reads;
    if (at + static_cast<long>(bytes) > index_end) index_end = at + static_cast<long>(bytes);
    s->block_records = 0;
    if (read_at(s->file, at, s->block, bytes) != bytes) return R_BAD_READ;
    s->block_records = want;
    if (number < record_at(s, 0).number) {
      hi = mid - 1;
    } else {
      if (scan_block(s, number, found)) return R_OK;
      lo = mid + block;
    }
  }
  return R_NOT_FOUND;
}

int32_t find_record(CatalogState* s, int32_t number, VxmRecord* found) {
  const char* name = file_for(number);
  if (std::strcmp(name, s->name) != 0) {
    if (int32_t r = open_file(s, name)) return r;
    if (int32_t r = search(s, number, found)) return r;
  } else if (!scan_block(s, number, found)) {
    if (int32_t r = search(s, number, found)) return r;
  }
  // A negative length or a text starting past the end is a corrupt index. A
  // text that only runs past the end is delivered as far as the file goes.
  if (found->length < 0 || static_cast<uint64_t>(found->offset) > static_cast<uint64_t>(s->file_size))
    return R_BAD_READ;
  return R_OK;
}

/// Formats the text now in the buffer with one argument, in place; when no
/// memory is left for it the unformatted text stays.
void format_in_place(char* buffer, int16_t size, const char* text, bool has_number, long number) {
  auto* out = static_cast<char*>(plat_malloc(static_cast<size_t>(size)));
  if (!out) return;
  format_message(buffer, text, has_number, number, out, static_cast<size_t>(size));
  std::memcpy(buffer, out, std::strlen(out) + 1);
  plat_free(out);
}

void missing_file_text(int32_t number, char* buffer, int16_t size) {
  const char* name = file_for(number);
  int16_t length = 0;
  if (message_lookup(MSG_CANNOT_OPEN, buffer, size, &length) != R_OK)
    put_text(buffer, size, CANNOT_OPEN_FORMAT);
  format_in_place(buffer, size, name, false, 0);
}

void unknown_number_text(int32_t number, char* buffer, int16_t size) {
  int16_t length = 0;
  if (message_lookup(MSG_UNKNOWN_NUMBER, buffer, size, &length) != R_OK)
    put_text(buffer, size, UNKNOWN_NUMBER_FORMAT);
  format_in_place(buffer, size, nullptr, true, number);
}

}  // namespace

const char* locale_failure_text(int code) {
  for (const LocaleText& t : LOCALE_TEXTS)
    if (t.code == code) return t.text;
  return nullptr;
}

CatalogState* catalog_state() {
  if (!catalog) catalog = static_cast<CatalogState*>(plat_calloc(1, sizeof(CatalogState)));
  return catalog;
}

int32_t message_lookup(int32_t number, char* buffer, int16_t size, int16_t* length) {
  // Without room for even the terminator nothing can be delivered.
  if (!buffer || size < 1) return R_CUT;
  buffer[0] = '\0';
  if (!locale_done() && !locale_in_progress()) {
    if (int r = init_locale()) {
      const char* text = locale_failure_text(r);
      put_text(buffer, size, text ? text : "");
      return r;
    }
  }
  CatalogState* s = catalog_state();
  VxmRecord found{};
  int32_t r = s ? find_record(s, number, &found) : R_NO_STATE;
  if (r == R_OK) {
    if (length) *length = static_cast<int16_t>(found.length);
    const bool whole = found.length < size;
    const size_t n = static_cast<size_t>(whole ? found.length : size - 1);
    buffer[read_at(s->file, static_cast<long>(found.offset), buffer, n)] = '\0';
    return whole ? R_OK : R_CUT;
  }
  if (r == R_CANNOT_OPEN) {
    if (number == MSG_CANNOT_OPEN) return R_FALLBACK_MISSING;
    missing_file_text(number, buffer, size);
    return r;
  }
  if (number == MSG_UNKNOWN_NUMBER) return R_FALLBACK_MISSING;
  unknown_number_text(number, buffer, size);
  return r;
}

void catalog_reset_for_test() {
  if (catalog) close_file(catalog);
  plat_free(catalog);
  catalog = nullptr;
  index_reads = 0;
  index_end = 0;
}

CatalogProbe catalog_probe_for_test() { return {index_reads, index_end}; }
