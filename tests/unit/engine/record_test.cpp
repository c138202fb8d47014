// The result script's record commands: the command text AV sends, what SV
// stores into the caller's record, and CN's request to chain.
#include "engine_fixture.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

class RecordTest : public EngineTest {
 protected:
  void SetUp() override { build({"DS,1,1,1,100,100,R", "EB,4,1,1,90,200,1", "EB,5,1,20,90,200,1"}); }
  // Puts each script under an "H,N" header, so no answers file is involved, runs the dialog to its
  // end, then picks the two kinds of command call out of the trace. Other host calls are dropped,
  // so a test that needs them must read calls() itself.
  std::vector<std::string> run(const Lines& commands) {
    Lines script{"H,N"};
    script.insert(script.end(), commands.begin(), commands.end());
    file("D.RES", script);
    dialog();
    std::vector<std::string> sent;
    for (const std::string& line : calls())
      if (line.rfind("VNCORVEXEXECUTE", 0) == 0 || line.rfind("VNSLOTPLUGIN", 0) == 0)
        sent.push_back(line.substr(0, line.find(" -> ")));  // the text sent, not the engine's answer
    return sent;
  }
};

// Only an amount whose leading number is above zero is sent, so 0, -5 and abc give no line. The
// text itself goes out unconverted: 10x passes and is sent as BALANCE+10x.
TEST_F(RecordTest, AddValueSendsTheSetCommandForPositiveAmounts) {
  EXPECT_EQ(run({"AV,X,25", "AV,X,0", "AV,X,-5", "AV,X,abc", "AV,BALANCE,10x"}),
            (Lines{"VNCORVEXEXECUTE(\"[set(user,57,\\\"X+25\\\")]\")",
                   "VNCORVEXEXECUTE(\"[set(user,57,\\\"BALANCE+10x\\\")]\")"}));
}

TEST_F(RecordTest, AddValueChangesTheRecordThroughTheCommandEngine) {
  run({"AV,BALANCE,25"});
  EXPECT_EQ(record().BALANCE, 125u);
}

TEST_F(RecordTest, StoreValueTakesLiteralsAndEditBoxes) {
  ventarw::answer_text(dlg(), 4, "Bergen");
  ventarw::answer_text(dlg(), 5, "77");
  // The source code is taken in either case, as "eb" shows. For a number the leading blank is
  // skipped and reading ends at the first letter, so " -12abc" stores -12, held unsigned as
  // 4294967284.
  run({"SV,CITY,LT,Springfield", "SV,LAST,eb,4", "SV,TOTALCALL,EB,5", "SV,BALANCE,LT, -12abc"});
  const ventarw::UserRecord r = record();
  EXPECT_EQ(r.CITY, "Springfield");
  EXPECT_EQ(r.LAST, "Bergen");
  EXPECT_EQ(r.TOTALCALL, 77);
  EXPECT_EQ(r.BALANCE, static_cast<std::uint32_t>(-12));
}

TEST_F(RecordTest, StoreValueFromAMissingBoxStoresAnEmptyText) {
  run({"SV,CITY,EB,9", "SV,BALANCE,EB,9"});
  EXPECT_EQ(record().CITY, "");
  EXPECT_EQ(record().BALANCE, 0u);
}

TEST_F(RecordTest, StoreValueTakesTheAnswerWithinTheLimit) {
  // Two cuts follow each other: the 190 characters reach the host call as 179, and the record
  // keeps 59.
  ventarw::answer_text(dlg(), 4, std::string(190, 'c'));
  file("D.RES", {"H,N", "SV,NETID,EB,4"});
  dialog();
  const Lines lines = calls();
  const auto set = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("VNSETUSERNETID", 0) == 0; });
  ASSERT_NE(set, lines.end());
  EXPECT_EQ(set->rfind("VNSETUSERNETID(\"" + std::string(179, 'c') + "\")", 0), 0u) << *set;
  EXPECT_EQ(record().NETID, std::string(59, 'c'));
}

TEST_F(RecordTest, UnknownNamesStoreNothing) {
  // Names match exactly: a USER prefix, lower case or a leading blank is enough to miss.
  run({"SV,USERBALANCE,LT,5", "SV,balance,LT,5", "SV, BALANCE,LT,5", "SV,ID,LT,5"});
  EXPECT_EQ(record(), user);
}

TEST_F(RecordTest, ChainRequestsTheModuleAndTheScriptGoesOn) {
  EXPECT_EQ(run({"CN,NEXT.DLL,survey2", "SV,CITY,LT,After", "CN,BRENVIK.DLL,\"C:\\P2.DLG,C:\\P2.RES\""}),
            (Lines{"VNSLOTPLUGIN(\"NEXT.DLL\", \"survey2\")",
                   "VNSLOTPLUGIN(\"BRENVIK.DLL\", \"C:\\\\P2.DLG,C:\\\\P2.RES\")"}));
  EXPECT_EQ(record().CITY, "After");
  ASSERT_EQ(slot().chain.size(), 2u);
  EXPECT_EQ(slot().chain.front().module, "NEXT.DLL");
}

}  // namespace
