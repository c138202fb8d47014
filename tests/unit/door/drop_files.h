// Drop files as hosts write them, for the door's tests: lines joined with
// the host's line ends, and the two long ones (DOOR.SYS in 52 lines, the
// 31-line form) with every line given.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The lines, each ended with `end` (the last one too unless `last_end` is
// false).
inline std::string lines(std::initializer_list<std::string_view> texts, std::string_view end = "\r\n",
                         bool last_end = true) {
  std::string out;
  std::size_t left = texts.size();
  for (std::string_view text : texts) {
    out += text;
    if (--left > 0 || last_end) out += end;
  }
  return out;
}

// A DOOR.SYS of the longer form, as a host of the C family writes it (the
// caller's password on line 14).
inline std::vector<std::string> door_sys_52() {
  return {
      "COM1:",             // 1
      "38400",             // 2
      "8",                 // 3
      "2",                 // 4
      "38400",             // 5
      "Y",                 // 6
      "Y",                 // 7
      "Y",                 // 8
      "Y",                 // 9
      "Nils Berg",         // 10
      "Port Ellis",        // 11
      "555-0134",          // 12
      "555-0188",          // 13
      "SECRETPW",          // 14
      "110",               // 15
      "1456",              // 16
      "03-14-88",          // 17
      "7560",              // 18
      "126",               // 19
      "GR",                // 20
      "23",                // 21
      "Y",                 // 22
      "1,2,3",             // 23
      "7",                 // 24
      "01/01/99",          // 25
      "57",                // 26
      "Z",                 // 27
      "0",                 // 28
      "0",                 // 29
      "0",                 // 30
      "999999",            // 31
      "10/22/1988",        // 32
      "C:\\BBS\\MAIN",     // 33
      "C:\\BBS\\GEN",      // 34
      "Sysop",             // 35
      "nb",                // 36
      "00:05",             // 37
      "Y",                 // 38
      "N",                 // 39
      "Y",                 // 40
      "14",                // 41
      "0",                 // 42
      "12/31/26",          // 43
      "20:15",             // 44
      "07:00",             // 45
      "32768",             // 46
      "0",                 // 47
      "0",                 // 48
      "0",                 // 49
      "Caller's comment",  // 50
      "0",                 // 51
      "0",                 // 52
  };
}

inline std::string joined(const std::vector<std::string>& texts, std::string_view end = "\r\n", bool last_end = true) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out += texts[i];
    if (i + 1 < texts.size() || last_end) out += end;
  }
  return out;
}
