// The locale support library: a registry of locales and code sets, locale
// objects loaded per category, canonical names, message directories and
// code-set converters. Each operation is named by its role; the result
// conventions are those the locale set-up and the message catalog rely on.
#pragma once

#include <cstddef>
#include <cstdint>

/// Code-set number yielded for a name whose code set is not recognised.
constexpr uint16_t GLS_CODESET_UNKNOWN = 0xE000;

/// Library error codes (first field of an object's or converter's record).
enum GlsError : int32_t {
  GLS_OK = 0,
  GLS_NO_MEMORY = 3,
  GLS_NO_LOCALE = 8,        ///< the library has no files for the locale
  GLS_NO_CODESET = 9,       ///< the locale's files lack that code set
  GLS_CONVERTER = 10,       ///< a converter cannot be made between the code sets
  GLS_NO_OS_LOCALE = 11,    ///< the operating system does not have the locale
  GLS_MIXED_CODESETS = 12,  ///< the categories' code sets differ
  GLS_BAD_SPEC = -3,        ///< a locale specification that cannot be read
};

/// Number of locale categories, in the order CTYPE, COLLATE, NUMERIC,
/// MONETARY, TIME, MESSAGES.
constexpr int GLS_CATEGORIES = 6;
/// Longest category locale name the library keeps.
constexpr size_t GLS_NAME_MAX = 63;
/// Size of each part buffer of gls_split_name.
constexpr size_t GLS_PART_SIZE = 37;

/// A request: a small work record owned by the caller.
struct GlsRequest {
  int32_t error;
};

/// One loaded category.
struct GlsCategory {
  char name[GLS_NAME_MAX + 1];
  bool os;  ///< an operating-system locale rather than one of ours
  uint16_t codeset;
};

/// A locale object. The error code comes first (read with gls_error_code).
struct GlsObject {
  int32_t error;
  GlsCategory categories[GLS_CATEGORIES];
};

/// A code-set converter. The error code comes first.
struct GlsConverter;

/// A host operation handed to the library (cast to this common type).
using GlsHostOp = void (*)();
/// Number of host operation indexes (0 to 15).
constexpr int GLS_HOST_OPS = 16;

/// Registers host operation `index` (0..15). Yields 0, or -1 when refused.
int gls_register_host_op(void* work, int index, GlsHostOp op);
/// Prepares a request for use.
void gls_prepare_request(GlsRequest* request, int flags);
/// Creates an empty locale object in *object. Yields 0, or non-zero on failure.
int gls_create_object(GlsObject** object);
/// Loads the categories named by `spec` into `object` and sets its error
/// code. Yields a description text to release with gls_release_text (null
/// when no memory was left for it).
char* gls_load_categories(GlsObject* object, int flags, const char* spec);
/// The error code of an object or converter record; 0 for none or null.
int32_t gls_error_code(const void* record);
/// Releases a text of gls_load_categories.
void gls_release_text(char* text);
/// Destroys a locale object.
void gls_destroy_object(GlsObject* object);
/// Canonicalises a locale name into `out` (`size` bytes). Yields 0 when the
/// library knows the name, non-zero otherwise.
int gls_canonicalise(GlsRequest* request, const char* name, char* out, size_t size);
/// Splits a canonical name into language, territory and code set (each
/// GLS_PART_SIZE bytes). Yields 0 on success.
int gls_split_name(GlsRequest* request, const char* name, char* language, char* territory, char* codeset);
/// Composes language, territory and code set into `out` (`size` bytes).
void gls_compose_name(GlsRequest* request, const char* language, const char* territory, const char* codeset,
                      char* out, size_t size);
/// The 16-bit code-set number of a locale name; GLS_CODESET_UNKNOWN when
/// the code set is not recognised.
uint16_t gls_codeset_of(const GlsObject* object, const char* name);
/// Opens a converter from the code set of locale `from` to that of `to`.
/// Yields 1 with *converter set, 0 when no conversion is needed, and -1 on
/// failure (*converter then points to a record holding the error code).
int gls_open_converter(GlsConverter** converter, const char* from, const char* to);
/// Closes a converter made by gls_open_converter (null is allowed).
void gls_close_converter(GlsConverter* converter);
/// Most output bytes a converter makes per input byte.
double gls_expansion_factor(const GlsConverter* converter);
/// Converts the zero-terminated text at *src into *dst with *room bytes
/// left, advancing both pointers and shrinking *room; the output is
/// terminated when room is left. Yields 0 on success.
int gls_convert(GlsConverter* converter, const char** src, const char* src_end, char** dst, size_t* room,
                GlsRequest* work);
/// Writes the directory of a locale's message files, relative to the
/// installation's msg directory (for en_US.1252: "en_us/04E4"), into `out`
/// (128 bytes). Yields 0 on success.
int gls_message_dir(GlsRequest* request, const char* name, char* out, size_t size);

/// Test seam: stand-ins for what the library asks outside itself. A null
/// `os_locale_known` keeps the platform's test of operating-system locale
/// names; `refused_registration` names a host operation index whose
/// registration is refused (-1: none). The default is the real library.
struct GlsSeam {
  bool (*os_locale_known)(const char* name) = nullptr;
  int refused_registration = -1;
};
void gls_seam_for_test(const GlsSeam& seam);

/// What the library has registered, as tests see it: the host operations by
/// index, and the indexes of the last GLS_HOST_OPS registrations, oldest
/// first (-1 where fewer were made).
struct GlsProbe {
  GlsHostOp host_ops[GLS_HOST_OPS];
  int registration_order[GLS_HOST_OPS];
};
GlsProbe gls_probe_for_test();
