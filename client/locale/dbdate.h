// The DBDATE check: the date format setting must name its components in a
// form the client's date conversions understand.
#pragma once

/// Result codes of check_dbdate.
enum DbdateResult { DBDATE_OK = 0, DBDATE_REJECTED = -1212, DBDATE_NO_MEMORY = -1211 };

/// The date format recorded by the last accepted DBDATE value.
struct DbdateFormat {
  char order[4];    ///< the component letters read, upper case ("MDY")
  char separator;   ///< ',', '-', '.', '/', or 0 for none or not given
  int year_digits;  ///< 2 or 4; 0 when the value gave none
};

/// Checks a DBDATE value (null: nothing to check) and records its format.
/// Yields DBDATE_OK, DBDATE_REJECTED or DBDATE_NO_MEMORY.
int check_dbdate(const char* value);

/// The format recorded by the last accepted value; null when none.
const DbdateFormat* dbdate_format();
