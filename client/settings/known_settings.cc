/*
 * Holds the fixed table that ties each known setting name to a kind and a byte range in the
 * stored-settings record, and searches it by name. A found entry points into the table itself, so
 * it stays valid for the whole run, and its distance from the table start serves regenv_fill as an
 * index.
 */
#include "client/settings/known_settings.h"
#include "platform/ascii.h"

// Each offset is the previous offset plus width, so changing one width moves all later fields. The
// exception is CLIENT_LOCALE: ORVANTDIR ends at 355 + 255 = 610, and two bytes are skipped to
// reach 612. A text width includes the terminator, so DBDATE with 6 holds five characters.
const KnownSetting known_settings[SET_KNOWN_COUNT] = {
    // clang-format off
    {"ORVANTSERVER", SET_TEXT, 19, 0},
    {"DBPATH", SET_TEXT, 129, 19},
    {"DBDATE", SET_TEXT, 6, 148},
    {"DBMONEY", SET_TEXT, 19, 154},
    {"DBTIME", SET_TEXT, 81, 173},
    {"DBTEMP", SET_TEXT, 81, 254},
    {"DBLANG", SET_TEXT, 19, 335},
    {"DBANSIWARN", SET_FLAG, 1, 354},
    {"ORVANTDIR", SET_TEXT, 255, 355},
    {"CLIENT_LOCALE", SET_POINTER, 4, 612},
    {"DB_LOCALE", SET_POINTER, 4, 616},
    {"DBNLS", SET_TEXT, 3, 620},
    {"COLLCHAR", SET_TEXT, 3, 623},
    {"LANG", SET_TEXT, 81, 626},
    {"LC_COLLATE", SET_TEXT, 81, 707},
    {"LC_CTYPE", SET_TEXT, 81, 788},
    {"LC_MONETARY", SET_TEXT, 81, 869},
    {"LC_NUMERIC", SET_TEXT, 81, 950},
    {"LC_TIME", SET_TEXT, 81, 1031},
    {"ORVANTCONRETRY", SET_TEXT, 4, 1112},
    {"ORVANTCONTIME", SET_TEXT, 4, 1116},
    {"DELIMIDENT", SET_FLAG, 4, 1120},
    {"WIN32HOST", SET_PROCESS, 19, 1124},
    {"WIN32USER", SET_PROCESS, 19, 1143},
    {"WIN32PASS", SET_PROCESS, 19, 1162},
    {"WIN32ASKPASSATCONNECT", SET_PROCESS, 2, 1181},
    {"WIN32SERVICE", SET_PROCESS, 19, 1183},
    {"WIN32PROTOCOL", SET_PROCESS, 19, 1202},
    {"WIN32OPTIONS", SET_PROCESS, 20, 1221},
    {"ORVANTSQLHOSTS", SET_TEXT, 255, 1241},
    {"FET_BUF_SIZE", SET_TEXT, 6, 1496},
    {"CC8BITLEVEL", SET_TEXT, 2, 1502},
    {"VEXAMF", SET_TEXT, 2, 1504},
    {"GL_DATE", SET_TEXT, 129, 1506},
    {"GL_DATETIME", SET_TEXT, 129, 1635},
    {"DBALSBC", SET_TEXT, 2, 1764},
    {"DBAPICODE", SET_TEXT, 24, 1766},
    {"DBASCIIBC", SET_TEXT, 2, 1790},
    {"DBCENTURY", SET_TEXT, 2, 1792},
    {"DBCODESET", SET_TEXT, 24, 1794},
    {"DBCONNECT", SET_TEXT, 2, 1818},
    {"DBCSCONV", SET_TEXT, 9, 1820},
    {"DBCSOVERRIDE", SET_TEXT, 2, 1829},
    {"DBCSWIDTH", SET_TEXT, 12, 1831},
    {"DBFLTMASK", SET_TEXT, 4, 1843},
    {"DBMONEYSCALE", SET_TEXT, 6, 1847},
    {"DBSS2", SET_TEXT, 5, 1853},
    {"DBSS3", SET_TEXT, 5, 1858},
    {"OPTOFC", SET_TEXT, 2, 1863},
    {"OPTMSG", SET_TEXT, 2, 1865},
    // clang-format on
};

// Scans in table order and compares whole names, so a longer name such as ORVANTDIRX finds
// nothing. A null name yields null.
const KnownSetting* find_known_setting(const char* name) {
  if (!name) return nullptr;
  for (const KnownSetting& s : known_settings)
    if (ascii_equal_nocase(s.name, name)) return &s;
  return nullptr;
}
