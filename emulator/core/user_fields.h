// Every field of a user record, one list. The record type, the host's user
// getters and setters, the Corvex engine, the SQLite schema and store, and
// the JSON import and export are generated from it.
#pragma once

// clang-format off
// Columns:
//   api     the host functions' suffix: VNGETUSER<api>, and VNSETUSER<api> for ASSIGN rows
//   name    the user variable name (also the JSON key)
//   kind    KEY (the user number), TEXT, U32, U16 or DATE (a host date value)
//   width   characters a TEXT field holds (the variable's capacity less its zero); 0 otherwise
//   assign  ASSIGN: writable under the assignment name <api>; FIXED: no setter
#define VENTARW_USER_FIELDS(X) \
  X(ID,            "ID",                KEY,  0,  FIXED)  \
  X(FIRST,         "FIRST",             TEXT, 19, ASSIGN) \
  X(MIDDLE,        "MIDDLE",            TEXT, 19, ASSIGN) \
  X(LAST,          "LAST",              TEXT, 19, ASSIGN) \
  X(HANDLE,        "HANDLE",            TEXT, 19, ASSIGN) \
  X(TITLE,         "TITLE",             TEXT, 9,  ASSIGN) \
  X(POSITION,      "POSITION",          TEXT, 29, ASSIGN) \
  X(COMPANY,       "COMPANY",           TEXT, 49, ASSIGN) \
  X(ADDRESS1,      "ADDRESS1",          TEXT, 39, ASSIGN) \
  X(ADDRESS2,      "ADDRESS2",          TEXT, 39, ASSIGN) \
  X(CITY,          "CITY",              TEXT, 39, ASSIGN) \
  X(STATE,         "STATE",             TEXT, 2,  ASSIGN) \
  X(COUNTRY,       "COUNTRY",           TEXT, 39, ASSIGN) \
  X(POSTAL,        "POSTAL",            TEXT, 9,  ASSIGN) \
  X(PHONEHOME,     "PHONEHOME",         TEXT, 19, ASSIGN) \
  X(PHONEWORK,     "PHONEWORK",         TEXT, 19, ASSIGN) \
  X(PHONEFAX,      "PHONEFAX",          TEXT, 19, ASSIGN) \
  X(PHONEBBS,      "PHONEBBS",          TEXT, 19, ASSIGN) \
  X(BIRTH,         "BIRTH",             DATE, 0,  FIXED)  \
  X(LOCALNET,      "LOCALNET",          TEXT, 19, ASSIGN) \
  X(NETID,         "NETID",             TEXT, 59, ASSIGN) \
  X(BALANCE,       "USERBALANCE",       U32,  0,  ASSIGN) \
  X(REVENUE,       "USERREVENUE",       U32,  0,  ASSIGN) \
  X(ULBYTES,       "USERULBYTES",       U32,  0,  ASSIGN) \
  X(ULFILES,       "USERULFILES",       U16,  0,  ASSIGN) \
  X(DLBYTES,       "USERDLBYTES",       U32,  0,  ASSIGN) \
  X(DLFILES,       "USERDLFILES",       U16,  0,  ASSIGN) \
  X(FIRSTCALL,     "USERFIRSTCALL",     DATE, 0,  FIXED)  \
  X(LASTCALL,      "USERLASTCALL",      DATE, 0,  FIXED)  \
  X(TOTALCALL,     "USERTOTALCALL",     U16,  0,  ASSIGN) \
  X(DAYBYTELEFT,   "USERDAYBYTELEFT",   U32,  0,  ASSIGN) \
  X(WEEKBYTELEFT,  "USERWEEKBYTELEFT",  U32,  0,  ASSIGN) \
  X(MONTHBYTELEFT, "USERMONTHBYTELEFT", U32,  0,  ASSIGN) \
  X(PERMBYTE,      "USERPERMBYTE",      U32,  0,  ASSIGN) \
  X(DAYTIMELEFT,   "USERDAYTIMELEFT",   U16,  0,  ASSIGN) \
  X(WEEKTIMELEFT,  "USERWEEKTIMELEFT",  U16,  0,  ASSIGN) \
  X(MONTHTIMELEFT, "USERMONTHTIMELEFT", U16,  0,  ASSIGN) \
  X(PERMTIME,      "USERPERMTIME",      U32,  0,  ASSIGN) \
  X(EXPIRATION,    "USEREXPIRATION",    DATE, 0,  FIXED)  \
  X(BYTERATIO,     "USERBYTERATIO",     U16,  0,  ASSIGN) \
  X(FILERATIO,     "USERFILERATIO",     U16,  0,  ASSIGN) \
  X(CALLBYTE,      "USERCALLBYTE",      U32,  0,  ASSIGN) \
  X(DAYBYTE,       "USERDAYBYTE",       U32,  0,  ASSIGN) \
  X(MONTHBYTE,     "USERMONTHBYTE",     U32,  0,  ASSIGN) \
  X(CALLTIME,      "USERCALLTIME",      U16,  0,  FIXED)  \
  X(DAYTIME,       "USERDAYTIME",       U16,  0,  FIXED)  \
  X(WEEKTIME,      "USERWEEKTIME",      U16,  0,  FIXED)  \
  X(MONTHTIME,     "USERMONTHTIME",     U16,  0,  FIXED)
// clang-format on

// The C++ type a field of each kind is held in.
#define VENTARW_USER_TYPE_KEY std::uint32_t
#define VENTARW_USER_TYPE_TEXT std::string
#define VENTARW_USER_TYPE_U32 std::uint32_t
#define VENTARW_USER_TYPE_U16 std::uint16_t
#define VENTARW_USER_TYPE_DATE std::uint32_t
