// The Windows services the module calls, under their Windows names. On Windows
// this is the system's own headers; elsewhere it declares our stand-ins: the
// kernel, string and version services are implemented in this folder, while
// GetFocus and MessageBox are served by the host process that loads the module.
#pragma once

#if defined(_WIN32)

// Only the kernel, user and version parts, and no min/max macros to trip
// the standard library.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// The system headers define OUT and VOID as macros. The host API list uses
// both words as value kinds, and a macro would rewrite them in the middle of
// the list's expansion; nothing of ours uses the macros themselves.
#undef OUT
#undef VOID

#else

#include <cstdint>

extern "C" {
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t UINT;
typedef std::int32_t BOOL;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef std::int32_t HFILE;
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HINSTANCE__* HINSTANCE;

#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define MB_OK 0x00000000
#define OFS_MAXPATHNAME 128

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

typedef struct _OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

// kernel: module files and data segments
HFILE OpenFile(LPCSTR name, OFSTRUCT* info, UINT style);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
BOOL UnlockSegment(UINT segment);
LPSTR lstrcpyA(LPSTR dest, LPCSTR src);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// user: formatting, focus and message boxes
int wsprintfA(LPSTR dest, LPCSTR format, ...);
HWND GetFocus(void);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// version library
DWORD GetFileVersionInfoSizeA(LPCSTR name, DWORD* handle);
BOOL GetFileVersionInfoA(LPCSTR name, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* value, UINT* length);
}

#define lstrcpy lstrcpyA
#define lstrcmpi lstrcmpiA
#define wsprintf wsprintfA
#define MessageBox MessageBoxA
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA

#endif
