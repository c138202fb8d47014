// `ventarw answers list|show|summary|export|delete`: the answer sets the
// host kept, read as applications (answer_views.h). Everything a caller
// typed reaches the terminal escaped; an export goes to a file as it is.
// delete removes sets from the database alone: the answers files the
// result scripts wrote are the sysop's, and stay.
#include "emulator/cli/cli_error.h"
#include "emulator/cli/commands.h"
#include "emulator/cli/host_options.h"
#include "emulator/cli/run_flags.h"
#include "emulator/core/answer_export.h"
#include "emulator/core/host_date.h"
#include "emulator/core/shown_text.h"
#include "emulator/store/database_store.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>

namespace ventarw::cli {

namespace {

// Handed to require_database by both the reading commands and delete, so that all of them speak of
// a missing database in the same words.
constexpr const char* kNoAnswers = "run or serve (answer sets are kept when a dialog closes with OK)";

// CLI11 takes an empty result as a valid value and any other text as the error to show. The check
// runs while the command line is parsed, so a malformed bound stops the command before the
// database is opened.
std::string time_bound(std::string& text) {
  if (parse_iso_date(text) || parse_iso_date_time(text)) return "";
  return excerpt(text) + " is not a date (YYYY-MM-DD) or a time (YYYY-MM-DDTHH:MM:SS)";
}

// The fields are filled by position, and since and until are both text: swapping them would still
// compile. Options that were not given stay empty here and do not narrow the result.
AnswerFilter filter_of(const Options& o) {
  return AnswerFilter{o.answers_questionnaire, o.answers_user, o.since, o.until};
}

// The user goes to the store as well as into the filter, so that only that caller's sets need to
// be read; the other conditions are applied by applications_of, which also groups the sets into
// applications. List, show, summary and export all read through here.
std::vector<Application> read_applications(const Options& o, const AnswerFilter& filter) {
  require_database(o, kNoAnswers);
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db, StoreOpen::Existing);
  return applications_of(store->answer_sets(filter.user), filter);
}

// Only exactly 1 takes the singular: 0 gives "0 pages", 1 gives "1 page".
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Rows of cells as columns two spaces apart, the last one as it is.
void print_table(const std::vector<std::vector<std::string>>& rows) {
  // The first pass finds the widest cell of each column, the second pads to it. Rows may differ in
  // length, since widths grows as longer rows are met.
  std::vector<std::size_t> widths;
  for (const auto& row : rows)
    for (std::size_t i = 0; i + 1 < row.size(); ++i) {
      // Columns are met from left to right, so one push is enough to make widths[i] exist.
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], row[i].size());
    }
  for (const auto& row : rows) {
    std::string line;
    // Every cell but a row's last was measured above, so widths[i] exists and the subtraction
    // cannot go below zero. With cells "#" and "12" in a column the width is 2: "#" gets 3 spaces
    // after it and "12" gets 2.
    for (std::size_t i = 0; i < row.size(); ++i)
      line += i + 1 < row.size() ? row[i] + std::string(widths[i] - row[i].size() + 2, ' ') : row[i];
    std::cout << line << '\n';
  }
}

// The stored kind is text, so it is compared with the names item_kind_name gives rather than with
// the enum itself.
bool is_button(const AnswerControl& control) {
  return control.kind == item_kind_name(ItemKind::Check) || control.kind == item_kind_name(ItemKind::Radio);
}

// As the module could read it: a radio button's caption with its state.
std::string shown_control(const AnswerControl& control) {
  std::string value;
  if (is_button(control)) {
    // A radio button gives its caption before its state, as in "Yes" checked; a check box gives
    // the state alone. The inner parentheses matter: without them the conditional would take in
    // the whole concatenation.
    value = (control.kind == item_kind_name(ItemKind::Radio) ? "\"" + escaped(control.text) + "\" " : "") +
            (control.checked ? "checked" : "not checked");
  } else if (control.kind == item_kind_name(ItemKind::Edit)) {
    value = "\"" + escaped(control.text) + "\"";
  } else if (control.chosen.empty()) {
    // Reached by every kind that is neither a button nor an edit field, when nothing in it was
    // chosen.
    value = "none chosen";
  } else {
    // Positions are stored from 0 and shown from 1, so a choice at position 0 reads as entry 1.
    // Several choices are joined with commas.
    for (const AnswerChoice& choice : control.chosen)
      value += (value.empty() ? "" : ", ") + ("\"" + escaped(choice.text) + "\"") + " (entry " +
               std::to_string(choice.position + 1) + ")";
  }
  const std::string label = control.label.empty() ? "" : " \"" + escaped(control.label) + "\"";
  return "  item " + std::to_string(control.item) + " (" + control.kind + ")" + label + ": " + value;
}

// A share of nothing is shown as 0.0% instead of dividing by zero; 1 of 3 gives 33.3%.
std::string percent(std::size_t part, std::size_t whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// Control characters of an export shown on a terminal are escaped as
// everywhere else; its line breaks stay, so that it reads as rows.
std::string for_terminal(const std::string& text) {
  // The text is cut at its line feeds and each piece is escaped on its own, because escaping it in
  // one go would take the line breaks too.
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    std::string_view line(text.data() + start, at - start);
    // The carriage return of a CRLF line end is dropped, or it would be escaped and show at the
    // end of each row: "a\r\nb" comes out as "a\nb".
    if (line.ends_with('\r')) line.remove_suffix(1);
    append_escaped(out, line);
    out += '\n';
    start = at + 1;
  }
  // What follows the last line feed. When the text ends with one, start equals its size, which
  // substr accepts, and nothing is added.
  append_escaped(out, std::string_view(text).substr(start));
  return out;
}

// The question goes to standard error, flushed so that it is visible before the read waits. End of
// input counts as no, as does an empty line or any spelling not listed below.
bool confirmed(std::size_t sets, std::uint32_t user) {
  std::cerr << "Delete " << counted(sets, "answer set", "answer sets") << " of user " << user
            << " from the database? Their answers files are not touched. [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

}  // namespace

void define_answers_filters(CLI::App& app, Options& o) {
  app.add_option("--questionnaire", o.answers_questionnaire,
                 "only applications with a page run under this argument line or dialog script (a DOS name, any "
                 "case)");
  // The bounds are those of the 32-bit user id the option is stored in. 0 is accepted as an id, so
  // whether the filter was given is told by the option being set, not by its value.
  check_whole_number(*app.add_option("--user", o.answers_user, "only this caller's applications"), 0,
                     std::numeric_limits<std::uint32_t>::max(), "a user id");
  app.add_option("--since", o.since, "only applications begun at or after this date or time (YYYY-MM-DD[THH:MM:SS])")
      ->check(CLI::Validator(time_bound, "", "time"));
  app.add_option("--until", o.until, "only applications begun at or before this date (the whole day) or time")
      ->check(CLI::Validator(time_bound, "", "time"));
}

void define_answers_show(CLI::App& app, Options& o) {
  check_whole_number(*app.add_option("N", o.application, "the application's number, as list gives it")->required(), 1,
                     std::numeric_limits<std::int64_t>::max(), "an application number");
}

void define_answers_export(CLI::App& app, Options& o) {
  app.add_option("--format", o.format, "csv (RFC 4180, UTF-8, formulas made inert) or json")
      ->required()
      ->check(CLI::IsMember({"csv", "json"}));
  app.add_flag("--bom", o.bom, "start the CSV with a byte-order mark, for spreadsheets that want one to read UTF-8");
  app.add_option("--output", o.output, "the file to write (default: standard output)");
  define_answers_filters(app, o);
}

void define_answers_delete(CLI::App& app, Options& o) {
  // Required here, unlike the filter of the same name: delete_answers reads the option without
  // testing that it is set.
  check_whole_number(*app.add_option("--user", o.answers_user,
                                     "the caller whose answer sets go (for a caller who asks to be forgotten)")
                          ->required(),
                     0, std::numeric_limits<std::uint32_t>::max(), "a user id");
  app.add_flag("--yes", o.yes, "delete without asking (asked on a terminal, required otherwise)");
  app.footer(
      "Only the database's answer sets are deleted: the answers files the result scripts wrote are the sysop's, and "
      "are not touched; delete the caller's lines there by hand if they must go too.");
}

int list_answers(const Options& o) {
  const std::vector<Application> applications = read_applications(o, filter_of(o));
  std::vector<std::vector<std::string>> rows = {{"#", "answered", "user", "line", "pages", "questionnaire"}};
  for (const Application& a : applications) {
    // Relies on every application having at least one page; the first one speaks for the whole
    // application in the row.
    const AnswerSet& first = a.pages.front();
    rows.push_back({std::to_string(a.number), escaped(first.answered), std::to_string(first.user_id),
                    escaped(first.line), std::to_string(a.pages.size()), escaped(first.questionnaire)});
  }
  // Tested before printing, so that standard output stays empty rather than holding a lone header
  // row. An empty result is not an error: the status is 0.
  if (applications.empty()) {
    std::cerr << "ventarw: no applications kept"
              << (o.answers_questionnaire.empty() && !o.answers_user && o.since.empty() && o.until.empty()
                      ? ""
                      : " that the filters take")
              << '\n';
    return 0;
  }
  print_table(rows);
  return 0;
}

int show_answers(const Options& o) {
  // Read without a filter, so that the number is looked up among all applications.
  const std::vector<Application> all = read_applications(o, {});
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Application& a) { return a.number == o.application; });
  if (found == all.end())
    throw CliError("no application " + std::to_string(o.application) + " in " + shown_database(o.db));
  const AnswerSet& first = found->pages.front();
  std::cout << "application " << found->number << ": user " << first.user_id << ", on " << escaped(first.line) << ", "
            << counted(found->pages.size(), "page", "pages") << '\n';
  for (const AnswerSet& page : found->pages) {
    std::cout << "page " << page.page << ": " << escaped(page.questionnaire) << ", answered " << escaped(page.answered)
              << '\n';
    for (const AnswerControl& control : page.controls) std::cout << shown_control(control) << '\n';
    std::string files;
    for (const AnswerFile& file : page.files)
      files += (files.empty() ? "" : ", ") + escaped(file.dos_name) + (file.numbered ? " (numbered)" : "");
    std::cout << "  answers files: " << (files.empty() ? "none" : files) << '\n';
  }
  return 0;
}

int summarize_answers(const Options& o) {
  // The filters apply before the counting, so every total and percentage below is of the
  // applications they let through.
  const std::vector<QuestionnaireSummary> summaries = summarize(read_applications(o, filter_of(o)));
  if (summaries.empty()) std::cerr << "ventarw: no applications kept\n";
  for (const QuestionnaireSummary& q : summaries) {
    std::cout << escaped(q.questionnaire) << ": " << counted(q.applications, "application", "applications") << '\n';
    for (const ItemSummary& item : q.items) {
      const AnswerColumn& c = item.column;
      std::cout << "  page " << c.page << ", item " << c.item << " (" << c.kind << ")"
                << (c.label.empty() ? "" : " \"" + escaped(c.label) + "\"") << ": ";
      // An item without choices has no entries to count, so its texts are listed one by one under
      // how many of those who reached it gave one.
      if (!item.choice) {
        std::cout << item.texts.size() << " of " << item.reached << " given\n";
        for (const std::string& text : item.texts) std::cout << "    \"" << escaped(text) << "\"\n";
        continue;
      }
      std::cout << item.reached << " answered\n";
      std::vector<std::vector<std::string>> rows;
      // Percentages are of the callers who reached this item, not of all applications. The first
      // cell is three spaces wide and the table adds two, which indents the rows by five.
      for (const EntryCount& entry : item.entries)
        rows.push_back({"   ", escaped(entry.entry), std::to_string(entry.count), percent(entry.count, item.reached)});
      // A check box is always yes or no; every other choice may be left unmade.
      if (c.kind != item_kind_name(ItemKind::Check))
        rows.push_back({"   ", "none", std::to_string(item.none), percent(item.none, item.reached)});
      print_table(rows);
    }
  }
  return 0;
}

int export_answers(const Options& o) {
  // Read before the output file is opened, since opening truncates it: a database that cannot be
  // read leaves an earlier export as it was.
  const std::vector<Application> applications = read_applications(o, filter_of(o));
  const std::string text = o.format == "json" ? export_json(applications) : export_csv(applications, o.bom);
  if (!o.output.empty()) {
    std::ofstream out(o.output, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because buffered text may only reach the disk now. The stream keeps
    // its failed state, so the one test below covers opening, writing and closing.
    out.close();
    if (!out) throw CliError("cannot write " + escaped(o.output));
    std::cerr << "ventarw: " << counted(applications.size(), "application", "applications") << " exported into "
              << escaped(o.output) << '\n';
    return 0;
  }
  // Only a terminal gets the escaped form; a pipe or a redirected file receives the same text that
  // --output would write.
  std::cout << (isatty(STDOUT_FILENO) ? for_terminal(text) : text);
  return 0;
}

int delete_answers(const Options& o) {
  require_database(o, kNoAnswers);
  const std::unique_ptr<DatabaseStore> store = open_database_store(o.db, StoreOpen::Existing);
  const std::uint32_t user = *o.answers_user;
  const std::size_t kept = store->answer_sets(user).size();
  // Comes before the question and the --yes test, so a user without sets ends with status 0 even
  // in a script that left --yes out.
  if (kept == 0) {
    std::cerr << "ventarw: user " << user << " has no answer sets in " << shown_database(o.db) << '\n';
    return 0;
  }
  if (!o.yes) {
    // Without a terminal on standard input nobody could be asked, and a line piped in for another
    // purpose must not count as consent.
    if (!isatty(STDIN_FILENO)) throw UsageError("delete asks first on a terminal; elsewhere it wants --yes");
    if (!confirmed(kept, user)) {
      std::cerr << "ventarw: nothing deleted\n";
      return 0;
    }
  }
  // The message reports what the deletion itself returned rather than the earlier count, as the
  // sets may have changed while the question waited.
  const std::size_t removed = store->delete_answer_sets(user);
  std::cerr << "ventarw: " << counted(removed, "answer set", "answer sets") << " of user " << user << " deleted from "
            << shown_database(o.db) << "; the answers files are not touched\n";
  return 0;
}

}  // namespace ventarw::cli
