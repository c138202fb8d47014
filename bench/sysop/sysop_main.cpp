// bench_sysop: the sysop's summary page over many applications, as serve
// makes it: the answer sets read from an SQLite database, gathered into
// applications, summed up and drawn. The survey's two pages, answered by
// --applications callers with choices that vary, are written first.
#include "emulator/store/sqlite_store.h"
#include "emulator/web/sysop_pages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Fills what every control has; the caller sets the answer itself, such as text, checked or
// chosen.
ventarw::AnswerControl control(std::int32_t item, const char* kind, const std::string& label) {
  ventarw::AnswerControl c;
  c.item = item;
  c.kind = kind;
  c.label = label;
  return c;
}

// Application `n`: page 1 a radio group of three, a text, a check box;
// page 2 a multiple-selection list of six, a text, a drop-down list of five.
std::vector<ventarw::AnswerSet> application(std::uint32_t n) {
  // The table lengths are tied to the code below: three to the radio loop and n % 3, six to the
  // list loop, five to n % 5.
  static const char* const kFound[] = {"A friend", "A BBS list", "A magazine"};
  static const char* const kAreas[] = {"Documents", "Games", "Graphics", "Music", "Source code", "Utilities"};
  static const char* const kRatings[] = {"1 - bad", "2 - poor", "3 - fair", "4 - good", "5 - great"};
  const std::string run = "run" + std::to_string(n);
  const std::string when = "2027-01-05T10:00:00";
  ventarw::AnswerSet one;
  one.run = run;
  one.page = 1;
  one.questionnaire = "C:\\PAGE1.DLG,C:\\PAGE1.RES";
  one.dialog_script = "C:\\PAGE1.DLG";
  // User numbers run from 100 to 599 and then repeat, so applications 0 and 500 come from the same
  // user.
  one.user_id = 100 + n % 500;
  one.answered = when;
  one.line = "web";
  for (std::int32_t b = 0; b < 3; ++b) {
    ventarw::AnswerControl radio = control(b + 1, "radio button", "How did you find this board?");
    radio.text = kFound[b];
    // Exactly one button of the three is checked: for n = 7 it is 7 % 3 = 1, "A BBS list".
    radio.checked = static_cast<std::uint32_t>(b) == n % 3;
    radio.group = 1;
    one.controls.push_back(radio);
  }
  ventarw::AnswerControl text = control(4, "edit box", "Anything else?");
  // Every fourth application leaves the text empty; the others each have a text of their own, as
  // it contains n.
  text.text = n % 4 == 0 ? "" : "Caller " + std::to_string(n) + " says hello, and has a few words more to say.";
  one.controls.push_back(text);
  ventarw::AnswerControl check = control(5, "check box", "I would recommend this board");
  check.checked = n % 5 != 0;
  one.controls.push_back(check);

  // Copying page 1 carries over the run, user, time and line, which are the same for both pages.
  // The controls have to be cleared afterwards, or page 2 would begin with those of page 1.
  ventarw::AnswerSet two = one;
  two.page = 2;
  two.questionnaire = "C:\\PAGE2.DLG,C:\\PAGE2.RES";
  two.dialog_script = "C:\\PAGE2.DLG";
  two.controls.clear();
  ventarw::AnswerControl areas = control(1, "list box", "Which file areas do you use?");
  areas.multiple = true;
  // The low six bits of n pick the areas: n = 5 is binary 000101 and chooses Documents and
  // Graphics, n = 64 chooses none. All 64 combinations come up in turn.
  for (std::uint16_t a = 0; a < 6; ++a)
    if ((n >> a) & 1U) areas.chosen.push_back({a, kAreas[a]});
  two.controls.push_back(areas);
  ventarw::AnswerControl handle = control(2, "edit box", "Your handle:");
  handle.text = "handle" + std::to_string(n);
  two.controls.push_back(handle);
  ventarw::AnswerControl rating = control(3, "drop-down list", "Rate us (1-5):");
  rating.chosen.push_back({static_cast<std::uint16_t>(n % 5), kRatings[n % 5]});
  two.controls.push_back(rating);
  return {one, two};
}

// Measured on the steady clock, which changes to the system time do not move, and kept as
// fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument is the number of applications; without it 10,000 are made.
  const std::uint32_t count = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
  constexpr int kRounds = 7;
  const std::filesystem::path db = std::filesystem::temp_directory_path() / "bench_sysop.db";
  // A file left by an earlier run would add its answer sets to this one's. Removing a file that is
  // not there is no error.
  std::filesystem::remove(db);
  {
    // The inner block destroys the writing store before the file is opened again for the measured
    // reads.
    ventarw::SqliteStore store(db.string());
    store.begin_change();
    for (std::uint32_t n = 0; n < count; ++n)
      for (const ventarw::AnswerSet& set : application(n)) store.save_answer_set(set);
    store.commit_change();
  }
  ventarw::SqliteStore store(db.string(), ventarw::SqliteStore::Open::Existing);
  std::vector<double> read, gather, sum, draw, whole;
  std::size_t bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    // This start stays fixed for the whole round, while step is set anew before each later stage.
    const Clock::time_point start = Clock::now();
    const std::vector<ventarw::AnswerSet> sets = store.answer_sets();
    read.push_back(ms_since(start));
    Clock::time_point step = Clock::now();
    const std::vector<ventarw::Application> applications = ventarw::applications_of(sets, {});
    gather.push_back(ms_since(step));
    step = Clock::now();
    const std::vector<ventarw::QuestionnaireSummary> summaries = ventarw::summarize(applications);
    sum.push_back(ms_since(step));
    step = Clock::now();
    const std::string page = ventarw::web::sysop_summary_page(summaries, {}, "token");
    draw.push_back(ms_since(step));
    whole.push_back(ms_since(start));
    bytes = page.size();
  }
  // Takes the upper of the middle two for an even count; with seven rounds v[3] is the true
  // middle. It sorts its own copy, so the rounds keep their order.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // Each application is two answer sets, one per page, hence 2 * count.
  std::printf("summary of %u applications (%u answer sets), median of %d rounds, ms:\n", count, 2 * count, kRounds);
  std::printf("  read %.1f  gather %.1f  summarize %.1f  draw %.1f  whole %.1f (max %.1f), page %zu bytes\n",
              median(read), median(gather), median(sum), median(draw), median(whole),
              *std::max_element(whole.begin(), whole.end()), bytes);
  std::filesystem::remove(db);
  return 0;
}
