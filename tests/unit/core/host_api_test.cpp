// The host API list, the declarations, the exported implementations and the
// trace cover the same 127 functions: every row is called through its
// declaration, found as an exported symbol, and traced under its own name.
#include "host_fixture.h"

#include <dlfcn.h>

#include <set>
#include <string>

namespace {

// One harmless value per argument kind, for calling any host function.
struct Dummies {
  char buffer[64] = "";
  std::uint16_t values[8] = {};
  std::uint16_t U16 = 1;
  std::int16_t S16 = 0;
  std::uint8_t U8 = 0;
  std::uint32_t U32 = 0;
  std::uint32_t STYLE = 0;
  const char* TEXT = "x";
  char* OUT = buffer;
  std::uint16_t CAP = sizeof buffer;
  void* PTR = nullptr;
  std::uint16_t* PU16 = values;
  std::uint16_t* LIST = values;
};

#define DUMMY_ARG(kind, name) d.kind
#define CALL_SLOT(name, ...) name(slot VN_TAIL(DUMMY_ARG, __VA_ARGS__))
#define CALL_FREE(name, ...) name(VN_LIST(DUMMY_ARG, __VA_ARGS__))
#define CALL_ROW(form, result, name, member, ...) CALL_##form(name, __VA_ARGS__);

void call_every_host_function(LPSLOT slot) {
  Dummies d;
  VENTARW_HOST_API(CALL_ROW)
}

using HostApi = HostTest;

TEST_F(HostApi, ListHasOneHundredTwentySevenDistinctNames) {
  const std::set<std::string> names(std::begin(kHostApiNames), std::end(kHostApiNames));
  EXPECT_EQ(kHostApiCount, 127u);
  EXPECT_EQ(names.size(), kHostApiCount);
}

TEST_F(HostApi, EveryFunctionIsExportedFromTheProgram) {
  for (const char* name : kHostApiNames) EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

TEST_F(HostApi, EveryCallWritesOneTraceLineUnderItsName) {
  trace_on();
  call_every_host_function(h());
  std::vector<std::string> calls;
  for (const std::string& line : lines())
    if (line.rfind("# ", 0) != 0) calls.push_back(line);
  ASSERT_EQ(calls.size(), kHostApiCount);
  for (unsigned i = 0; i < kHostApiCount; ++i)
    EXPECT_EQ(calls[i].rfind(std::string(kHostApiNames[i]) + "(", 0), 0u) << calls[i];
}

}  // namespace
