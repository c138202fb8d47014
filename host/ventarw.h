// The host API of VENTARW as a plug-in sees it: one list of every exported
// host function, and the declarations generated from it. The emulator's
// implementations, its call trace and the Windows import definitions are
// generated from the same list, so none of them can drift from this header.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VN_CALL __stdcall
#else
#define VN_CALL
#endif

extern "C" {
struct VnSlotTag;
typedef VnSlotTag* LPSLOT;  // opaque handle of one host slot
}

// Capacities of host buffers that the host does not pass with them.
// PLUGTYPE's title buffer: a title, or a module name, a zero and its arguments.
inline constexpr std::uint16_t VN_TITLE_SIZE = 256;
// Each of the four text buffers PLUGDLLVERIFY hands in (company, internal
// name, version, description), terminating zero included.
inline constexpr std::uint16_t VN_VERIFY_TEXT_SIZE = 128;

// Value kinds of results and arguments; each maps to one C type with an
// explicit width. The trace formats a value by its kind.
#define VN_T_VOID void
#define VN_T_U8 std::uint8_t
#define VN_T_U16 std::uint16_t
#define VN_T_S16 std::int16_t
#define VN_T_U32 std::uint32_t
#define VN_T_STYLE std::uint32_t  // window style, traced in hex
#define VN_T_TEXT const char*     // zero-terminated text handed in
#define VN_T_OUT char*            // text buffer the host fills
#define VN_T_CAP std::uint16_t    // capacity of the OUT buffer before it, zero included
#define VN_T_PTR void*            // stored pointer
#define VN_T_PU16 std::uint16_t*  // 16-bit value the host fills
#define VN_T_LIST std::uint16_t*  // array of 16-bit values the host fills
#define VN_T_PSTR char*           // result: the OUT buffer again

// clang-format off
// The host functions, grouped as the host documents them.
// Columns: form (SLOT: the slot handle comes first; FREE: no slot handle),
// result kind, export name, Plugin member name, then (kind, name) per argument
// after the slot handle.
#define VENTARW_HOST_API(X) \
  /* slot and object */ \
  X(SLOT, U16,  VNSLOT,                 VnSlot) \
  X(SLOT, PSTR, VNARGS,                 VnArgs,                 (OUT, args), (CAP, size)) \
  X(SLOT, VOID, VNCAPTION,              VnCaption,              (TEXT, caption)) \
  X(SLOT, VOID, VNSETPOINTER,           VnSetPointer,           (PTR, object)) \
  X(SLOT, PTR,  VNGETPOINTER,           VnGetPointer) \
  X(SLOT, VOID, VNFREELANGLIBRARY,      VnFreeLangLibrary) \
  X(SLOT, VOID, VNSLOTPLUGIN,           VnSlotPlugIn,           (TEXT, module), (TEXT, params)) \
  /* dialog building */ \
  X(SLOT, VOID, VNNEWDIALOG,            VnNewDialog,            (TEXT, title), (U16, x), (U16, y), (U16, width), (U16, height)) \
  X(SLOT, VOID, VNITEMSTATIC,           VnItemStatic,           (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style), (TEXT, text)) \
  X(SLOT, VOID, VNITEMBUTTON,           VnItemButton,           (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style), (TEXT, text)) \
  X(SLOT, VOID, VNITEMEDIT,             VnItemEdit,             (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style)) \
  X(SLOT, VOID, VNITEMLISTBOX,          VnItemListBox,          (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style)) \
  X(SLOT, VOID, VNITEMCOMBOBOX,         VnItemComboBox,         (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style)) \
  X(SLOT, VOID, VNITEMBORSHADE,         VnItemBorShade,         (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style), (TEXT, text)) \
  X(SLOT, VOID, VNITEMBORCHECK,         VnItemBorCheck,         (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style), (TEXT, text)) \
  X(SLOT, VOID, VNITEMBORRADIO,         VnItemBorRadio,         (U16, id), (U16, x), (U16, y), (U16, width), (U16, height), (STYLE, style), (TEXT, text)) \
  X(SLOT, VOID, VNSETSTRING,            VnSetString,            (U16, id), (TEXT, text)) \
  X(SLOT, VOID, VNSETCHECK,             VnSetCheck,             (U16, id)) \
  X(SLOT, VOID, VNLBADDSTRING,          VnLbAddString,          (U16, id), (TEXT, text)) \
  X(SLOT, VOID, VNCBADDSTRING,          VnCbAddString,          (U16, id), (TEXT, text)) \
  X(SLOT, VOID, VNLIMITTEXT,            VnLimitText,            (U16, id), (U16, limit)) \
  X(SLOT, VOID, VNLBSELECT,             VnLbSelect,             (U16, id), (U16, how)) \
  X(SLOT, VOID, VNEXECDIALOG,           VnExecDialog) \
  /* dialog reading */ \
  X(SLOT, PSTR, VNGETTEXT,              VnGetText,              (U16, id), (OUT, text), (CAP, size)) \
  X(SLOT, S16,  VNGETCHECK,             VnGetCheck,             (U16, id)) \
  X(SLOT, U16,  VNGETSELECTED,          VnGetSelected,          (U16, id)) \
  X(SLOT, U16,  VNGETSELCOUNT,          VnGetSelCount,          (U16, id)) \
  X(SLOT, U16,  VNGETSELLIST,           VnGetSelList,           (U16, id), (LIST, positions), (U16, count)) \
  /* user record, read */ \
  X(SLOT, U32,  VNGETUSERID,            VnGetUserID) \
  X(SLOT, U32,  VNGETUSERULBYTES,       VnGetUserULBytes) \
  X(SLOT, U32,  VNGETUSERDLBYTES,       VnGetUserDLBytes) \
  X(SLOT, U32,  VNGETUSERBALANCE,       VnGetUserBalance) \
  X(SLOT, U32,  VNGETUSERREVENUE,       VnGetUserRevenue) \
  X(SLOT, U32,  VNGETUSERLASTCALL,      VnGetUserLastCall) \
  X(SLOT, U32,  VNGETUSERDAYBYTELEFT,   VnGetUserDayByteLeft) \
  X(SLOT, U32,  VNGETUSERWEEKBYTELEFT,  VnGetUserWeekByteLeft) \
  X(SLOT, U32,  VNGETUSERMONTHBYTELEFT, VnGetUserMonthByteLeft) \
  X(SLOT, U32,  VNGETUSERPERMBYTE,      VnGetUserPermByte) \
  X(SLOT, U32,  VNGETUSERPERMTIME,      VnGetUserPermTime) \
  X(SLOT, U32,  VNGETUSERFIRSTCALL,     VnGetUserFirstCall) \
  X(SLOT, U32,  VNGETUSEREXPIRATION,    VnGetUserExpiration) \
  X(SLOT, U32,  VNGETUSERCALLBYTE,      VnGetUserCallByte) \
  X(SLOT, U32,  VNGETUSERDAYBYTE,       VnGetUserDayByte) \
  X(SLOT, U32,  VNGETUSERMONTHBYTE,     VnGetUserMonthByte) \
  X(SLOT, U32,  VNGETUSERBIRTH,         VnGetUserBirth) \
  X(SLOT, U16,  VNGETUSERULFILES,       VnGetUserULFiles) \
  X(SLOT, U16,  VNGETUSERDLFILES,       VnGetUserDLFiles) \
  X(SLOT, U16,  VNGETUSERTOTALCALL,     VnGetUserTotalCall) \
  X(SLOT, U16,  VNGETUSERDAYTIMELEFT,   VnGetUserDayTimeLeft) \
  X(SLOT, U16,  VNGETUSERWEEKTIMELEFT,  VnGetUserWeekTimeLeft) \
  X(SLOT, U16,  VNGETUSERMONTHTIMELEFT, VnGetUserMonthTimeLeft) \
  X(SLOT, U16,  VNGETUSERBYTERATIO,     VnGetUserByteRatio) \
  X(SLOT, U16,  VNGETUSERFILERATIO,     VnGetUserFileRatio) \
  X(SLOT, U16,  VNGETUSERCALLTIME,      VnGetUserCallTime) \
  X(SLOT, U16,  VNGETUSERDAYTIME,       VnGetUserDayTime) \
  X(SLOT, U16,  VNGETUSERWEEKTIME,      VnGetUserWeekTime) \
  X(SLOT, U16,  VNGETUSERMONTHTIME,     VnGetUserMonthTime) \
  X(SLOT, PSTR, VNGETUSERFIRST,         VnGetUserFirst,         (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERMIDDLE,        VnGetUserMiddle,        (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERLAST,          VnGetUserLast,          (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERHANDLE,        VnGetUserHandle,        (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERTITLE,         VnGetUserTitle,         (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERPOSITION,      VnGetUserPosition,      (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERCOMPANY,       VnGetUserCompany,       (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERADDRESS1,      VnGetUserAddress1,      (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERADDRESS2,      VnGetUserAddress2,      (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERCITY,          VnGetUserCity,          (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERSTATE,         VnGetUserState,         (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERCOUNTRY,       VnGetUserCountry,       (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERPOSTAL,        VnGetUserPostal,        (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERPHONEHOME,     VnGetUserPhoneHome,     (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERPHONEWORK,     VnGetUserPhoneWork,     (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERPHONEFAX,      VnGetUserPhoneFax,      (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERPHONEBBS,      VnGetUserPhoneBBS,      (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERLOCALNET,      VnGetUserLocalNet,      (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETUSERNETID,         VnGetUserNetID,         (OUT, text), (CAP, size)) \
  /* user record, write */ \
  X(SLOT, VOID, VNSETUSERULBYTES,       VnSetUserULBytes,       (U32, value)) \
  X(SLOT, VOID, VNSETUSERDLBYTES,       VnSetUserDLBytes,       (U32, value)) \
  X(SLOT, VOID, VNSETUSERBALANCE,       VnSetUserBalance,       (U32, value)) \
  X(SLOT, VOID, VNSETUSERREVENUE,       VnSetUserRevenue,       (U32, value)) \
  X(SLOT, VOID, VNSETUSERDAYBYTELEFT,   VnSetUserDayByteLeft,   (U32, value)) \
  X(SLOT, VOID, VNSETUSERWEEKBYTELEFT,  VnSetUserWeekByteLeft,  (U32, value)) \
  X(SLOT, VOID, VNSETUSERMONTHBYTELEFT, VnSetUserMonthByteLeft, (U32, value)) \
  X(SLOT, VOID, VNSETUSERPERMBYTE,      VnSetUserPermByte,      (U32, value)) \
  X(SLOT, VOID, VNSETUSERPERMTIME,      VnSetUserPermTime,      (U32, value)) \
  X(SLOT, VOID, VNSETUSERCALLBYTE,      VnSetUserCallByte,      (U32, value)) \
  X(SLOT, VOID, VNSETUSERDAYBYTE,       VnSetUserDayByte,       (U32, value)) \
  X(SLOT, VOID, VNSETUSERMONTHBYTE,     VnSetUserMonthByte,     (U32, value)) \
  X(SLOT, VOID, VNSETUSERULFILES,       VnSetUserULFiles,       (U16, value)) \
  X(SLOT, VOID, VNSETUSERDLFILES,       VnSetUserDLFiles,       (U16, value)) \
  X(SLOT, VOID, VNSETUSERTOTALCALL,     VnSetUserTotalCall,     (U16, value)) \
  X(SLOT, VOID, VNSETUSERDAYTIMELEFT,   VnSetUserDayTimeLeft,   (U16, value)) \
  X(SLOT, VOID, VNSETUSERWEEKTIMELEFT,  VnSetUserWeekTimeLeft,  (U16, value)) \
  X(SLOT, VOID, VNSETUSERMONTHTIMELEFT, VnSetUserMonthTimeLeft, (U16, value)) \
  X(SLOT, VOID, VNSETUSERBYTERATIO,     VnSetUserByteRatio,     (U16, value)) \
  X(SLOT, VOID, VNSETUSERFILERATIO,     VnSetUserFileRatio,     (U16, value)) \
  X(SLOT, PSTR, VNSETUSERFIRST,         VnSetUserFirst,         (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERMIDDLE,        VnSetUserMiddle,        (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERLAST,          VnSetUserLast,          (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERHANDLE,        VnSetUserHandle,        (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERTITLE,         VnSetUserTitle,         (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERPOSITION,      VnSetUserPosition,      (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERCOMPANY,       VnSetUserCompany,       (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERADDRESS1,      VnSetUserAddress1,      (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERADDRESS2,      VnSetUserAddress2,      (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERCITY,          VnSetUserCity,          (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERSTATE,         VnSetUserState,         (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERCOUNTRY,       VnSetUserCountry,       (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERPOSTAL,        VnSetUserPostal,        (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERPHONEHOME,     VnSetUserPhoneHome,     (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERPHONEWORK,     VnSetUserPhoneWork,     (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERPHONEFAX,      VnSetUserPhoneFax,      (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERPHONEBBS,      VnSetUserPhoneBBS,      (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERLOCALNET,      VnSetUserLocalNet,      (TEXT, text)) \
  X(SLOT, PSTR, VNSETUSERNETID,         VnSetUserNetID,         (TEXT, text)) \
  /* system settings */ \
  X(SLOT, U16,  VNGETSYSPAGEFROM,       VnGetSysPageFrom) \
  X(SLOT, U16,  VNGETSYSPAGETO,         VnGetSysPageTo) \
  X(SLOT, U8,   VNGETSYSADULTAGE,       VnGetSysAdultAge) \
  X(SLOT, PSTR, VNGETSYSSYSTEMNAME,     VnGetSysSystemName,     (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETSYSCREDITCARD,     VnGetSysCreditCard,     (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNGETSYSTIMEZONE,       VnGetSysTimeZone,       (OUT, text), (CAP, size)) \
  /* date and time */ \
  X(FREE, U32,  VNDATETIMENOW,          VnDateTimeNow) \
  X(FREE, VOID, VNDATEDECODE,           VnDateDecode,           (U32, date), (PU16, year), (PU16, month), (PU16, day)) \
  X(SLOT, PSTR, VNSYSSHORTDATE,         VnSysShortDate,         (U32, date), (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNSYSLONGDATE,          VnSysLongDate,          (U32, date), (OUT, text), (CAP, size)) \
  X(SLOT, PSTR, VNSYSTIME,              VnSysTime,              (U32, date), (OUT, text), (CAP, size)) \
  /* command engine */ \
  X(SLOT, S16,  VNCORVEXEXECUTE,        VnCorvexExecute,        (TEXT, command))
// clang-format on

// Preprocessor tools for walking the argument lists of the rows above.
#define VN_CAT(a, b) VN_CAT_(a, b)
#define VN_CAT_(a, b) a##b
#define VN_COUNT(...) VN_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define VN_COUNT_(a, b, c, d, e, f, g, h, n, ...) n
// VN_LIST(m, (k, n)...) gives "m(k, n), m(k, n), ..."; VN_TAIL puts a comma in front.
#define VN_LIST(m, ...) VN_CAT(VN_LIST_, VN_COUNT(__VA_ARGS__))(m __VA_OPT__(, ) __VA_ARGS__)
#define VN_TAIL(m, ...) __VA_OPT__(, VN_LIST(m, __VA_ARGS__))
#define VN_LIST_0(m)
#define VN_LIST_1(m, a) m a
#define VN_LIST_2(m, a, ...) m a, VN_LIST_1(m, __VA_ARGS__)
#define VN_LIST_3(m, a, ...) m a, VN_LIST_2(m, __VA_ARGS__)
#define VN_LIST_4(m, a, ...) m a, VN_LIST_3(m, __VA_ARGS__)
#define VN_LIST_5(m, a, ...) m a, VN_LIST_4(m, __VA_ARGS__)
#define VN_LIST_6(m, a, ...) m a, VN_LIST_5(m, __VA_ARGS__)
#define VN_LIST_7(m, a, ...) m a, VN_LIST_6(m, __VA_ARGS__)
#define VN_LIST_8(m, a, ...) m a, VN_LIST_7(m, __VA_ARGS__)

#define VN_PARAM(kind, name) VN_T_##kind name  // "type name"
#define VN_ARG(kind, name) name                // "name"

// The parameter list of a row's C function, slot handle included.
#define VN_PARAMS_SLOT(...) LPSLOT slot VN_TAIL(VN_PARAM, __VA_ARGS__)
#define VN_PARAMS_FREE(...) VN_LIST(VN_PARAM, __VA_ARGS__)
#define VN_PARAMS(form, ...) VN_CAT(VN_PARAMS_, form)(__VA_ARGS__)
// The argument list of a call, slot handle included.
#define VN_ARGS_SLOT(...) slot VN_TAIL(VN_ARG, __VA_ARGS__)
#define VN_ARGS_FREE(...) VN_LIST(VN_ARG, __VA_ARGS__)
#define VN_ARGS(form, ...) VN_CAT(VN_ARGS_, form)(__VA_ARGS__)

#if defined(_WIN32) && defined(BRENVIK_MODULE)
#define VN_IMPORT __declspec(dllimport)
#else
#define VN_IMPORT
#endif

#define VN_DECLARE(form, result, name, member, ...) VN_IMPORT VN_T_##result VN_CALL name(VN_PARAMS(form, __VA_ARGS__));
extern "C" {
VENTARW_HOST_API(VN_DECLARE)
}
#undef VN_DECLARE

// Every host function's export name, in list order.
#define VN_NAME_TEXT(form, result, name, member, ...) #name,
inline constexpr const char* kHostApiNames[] = {VENTARW_HOST_API(VN_NAME_TEXT)};
#undef VN_NAME_TEXT
inline constexpr unsigned kHostApiCount = sizeof(kHostApiNames) / sizeof(kHostApiNames[0]);
