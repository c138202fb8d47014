// Trace lines: arguments and results by kind, text escapes, filled buffers,
// lists and values, notes after their call, and silence with tracing off.
#include "emulator/core/trace.h"
#include "emulator/core/dialog_answers.h"
#include "emulator/core/host_date.h"
#include "host_fixture.h"
#include "platform/winapi.h"

#include <cstring>
#include <functional>

namespace {

using Trace = HostTest;

// One call on the slot and the full list of lines it must trace, any "#" note included after the
// call's own line.
struct TraceCase {
  const char* id;
  std::function<void(LPSLOT)> call;
  std::vector<std::string> expected;
};

TEST_F(Trace, FormatsEachKind) {
  char buffer[64];
  std::uint16_t positions[4] = {};
  std::uint16_t year = 0, month = 0, day = 0;
  // The encoded number is also written into the expected line of the date case, so that case does
  // not depend on how dates are packed.
  const std::uint32_t date = ventarw::encode_host_date({2026, 12, 22, 14, 5, 0});
  // The table is built before any call is made. Several lambdas hold references to the buffers and
  // date parts above, which is why those are declared first.
  const TraceCase cases[] = {
      {"text and numbers",
       [](LPSLOT s) { VNNEWDIALOG(s, "Survey", 10, 10, 200, 150); },
       {"VNNEWDIALOG(\"Survey\", 10, 10, 200, 150)"}},
      {"style in hex",
       [](LPSLOT s) { VNITEMEDIT(s, 1005, 10, 20, 100, 13, 0x50811044); },
       {"VNITEMEDIT(1005, 10, 20, 100, 13, 0x50811044)"}},
      {"identifiers unsigned",
       [](LPSLOT s) { VNITEMSTATIC(s, 65535, 0, 0, 1, 1, 0x20000, ""); },
       {"VNITEMSTATIC(65535, 0, 0, 1, 1, 0x00020000, \"\")"}},
      {"filled text", [&](LPSLOT s) { VNGETUSERFIRST(s, buffer, 20); }, {"VNGETUSERFIRST(20) -> \"Ann\""}},
      {"escapes",
       [](LPSLOT s) {
         // The literal is split because a hex escape takes in all hex digits that follow, so
         // "\x017" would be one character. The trace writes three octal digits instead, which
         // keeps the 7 apart: \001 and then 7 gives \0017.
         VNCAPTION(s,
                   "a\"b\\c\r\n\t\x01"
                   "7\x7f");
       },
       {"VNCAPTION(\"a\\\"b\\\\c\\r\\n\\t\\0017\\177\")"}},
      {"null text", [](LPSLOT s) { VNCAPTION(s, nullptr); }, {"VNCAPTION(null)"}},
      {"signed result", [](LPSLOT s) { VNGETCHECK(s, 1003); }, {"VNGETCHECK(1003) -> 0"}},
      {"8-bit result as number", [](LPSLOT s) { VNGETSYSADULTAGE(s); }, {"VNGETSYSADULTAGE() -> 18"}},
      {"no selection", [](LPSLOT s) { VNGETSELECTED(s, 7); }, {"VNGETSELECTED(7) -> 65535"}},
      {"null pointer", [](LPSLOT s) { VNSETPOINTER(s, nullptr); }, {"VNSETPOINTER(null)"}},
      {"pointer result", [](LPSLOT s) { VNGETPOINTER(s); }, {"VNGETPOINTER() -> null"}},
      {"argument line", [&](LPSLOT s) { VNARGS(s, buffer, 86); }, {"VNARGS(86) -> \"a.dlg,a.res\""}},
      {"unfilled buffer read within its capacity",
       [&](LPSLOT s) {
         // Fills the buffer with no terminating null. Item 4242 does not exist and the call leaves
         // the buffer alone, so a trace that read past the capacity of 3 would show more than
         // "zzz".
         std::memset(buffer, 'z', sizeof buffer);
         VNGETTEXT(s, 4242, buffer, 3);
       },
       {"VNGETTEXT(4242, 3) -> \"zzz\""}},
      {"filled list",
       [&](LPSLOT s) {
         slot->dialog.add_item(ventarw::ItemKind::ListBox, 1003, {}, 0x0B, "");
         for (const char* e : {"a", "b", "c"}) slot->dialog.add_list_string(1003, e);
         // Choosing "a" and "c" out of a, b, c gives the zero-based positions 0 and 2. The array
         // has room for 4, but the trace lists just the two that were filled.
         ventarw::answer_choices(slot->dialog, 3, {"a", "c"});
         VNGETSELLIST(s, 1003, positions, 4);
       },
       {"VNGETSELLIST(1003, 4) -> [0, 2]"}},
      {"decoded date",
       [&](LPSLOT) { VNDATEDECODE(date, &year, &month, &day); },
       {"VNDATEDECODE(" + std::to_string(date) + ") -> 2026, 12, 22"}},
      {"message box",
       [](LPSLOT) { MessageBoxA(nullptr, "C:\\A\\57.1", "Can't Open File", 0); },
       {"MessageBox(\"C:\\\\A\\\\57.1\", \"Can't Open File\", 0)"}},
      {"note after its call",
       [](LPSLOT s) { VNCORVEXEXECUTE(s, "[go]"); },
       {"VNCORVEXEXECUTE(\"[go]\") -> -1", "# Corvex refused \"[go]\": unknown command"}},
      {"note quoting script text",
       [](LPSLOT s) { VNCORVEXEXECUTE(s, "[set(user,5\x1b[2J,\"BALANCE+1\")]"); },
       {"VNCORVEXEXECUTE(\"[set(user,5\\033[2J,\\\"BALANCE+1\\\")]\") -> -2",
        "# Corvex refused \"[set(user,5\\033[2J,\\\"BALANCE+1\\\")]\": bad user number \"5\\033[2J\""}},
      {"unknown slot", [](LPSLOT) { VNSLOT(nullptr); }, {"VNSLOT() -> 0", "# unknown slot handle in VNSLOT"}},
  };
  trace_on();
  for (const TraceCase& c : cases) {
    c.call(h());
    // The whole list is compared, so lines() must hand back just what was traced since the case
    // before.
    EXPECT_EQ(lines(), c.expected) << c.id;
  }
}

// Tracing stays off because trace_on() is not called. The calls still do their work, as the filled
// buffer shows, but the refused command leaves no note and the message box no line.
TEST_F(Trace, OffWritesNothing) {
  char buffer[8];
  VNGETUSERFIRST(h(), buffer, sizeof buffer);
  VNCORVEXEXECUTE(h(), "[go]");
  MessageBoxA(nullptr, "text", "caption", 0);
  EXPECT_STREQ(buffer, "Ann");
  EXPECT_EQ(trace.str(), "");
}

}  // namespace
