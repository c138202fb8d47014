// Applications, columns and summaries of answer sets. Everything here reads
// the sets as the store gave them; nothing is written.
#include "emulator/core/answer_views.h"

#include "platform/dos_name.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace ventarw {

namespace {

// The wanted name may be the whole argument line or just the dialog script's name, so either match
// is enough.
bool same_questionnaire(const AnswerSet& set, const std::string& wanted) {
  return dos_same_name(set.questionnaire, wanted) || dos_same_name(set.dialog_script, wanted);
}

// Times compare as texts of one form; a bound given as a date alone covers
// its whole day, so the until end compares only as many characters.
bool within(const std::string& when, const AnswerFilter& filter) {
  // A date alone is the beginning of every time on that day, and a shorter text sorts before a
  // longer one it begins. The day's first second is therefore not below the bound.
  if (!filter.since.empty() && when < filter.since) return false;
  // With a date alone, only the first ten characters of the time are compared. A time late on that
  // day is then equal to the bound and stays in; compared whole, it would be greater and drop out.
  if (!filter.until.empty() && when.compare(0, filter.until.size(), filter.until) > 0) return false;
  return true;
}

// Caller and time are judged by the first page, the questionnaire by any page, so a script reached
// later in a chain finds its application too. The pages must already be sorted when this runs.
bool taken(const Application& application, const AnswerFilter& filter) {
  const AnswerSet& first = application.pages.front();
  // The filter's user is optional, so asking for user 0 differs from asking for no user in
  // particular.
  if (filter.user && first.user_id != *filter.user) return false;
  if (!within(first.answered, filter)) return false;
  if (filter.questionnaire.empty()) return true;
  return std::any_of(application.pages.begin(), application.pages.end(),
                     [&](const AnswerSet& page) { return same_questionnaire(page, filter.questionnaire); });
}

using ColumnKey = std::tuple<std::uint32_t, std::string, std::int32_t>;  // page, dialog script, item

bool is_radio(const AnswerControl& control) { return control.kind == item_kind_name(ItemKind::Radio); }
// The buttons of one radio group share a column: with a first button of item 4, buttons 4, 5 and 6
// all give 4.
std::int32_t column_item(const AnswerControl& control) { return is_radio(control) ? control.group : control.item; }

// The script is part of the key because two applications may run different scripts as their page
// 2, where the same item number is another question.
ColumnKey key_of(const AnswerSet& page, const AnswerControl& control) {
  return {page.page, page.dialog_script, column_item(control)};
}

constexpr const char* kRadioGroup = "radio group";

}  // namespace

// Groups the sets by run id, sorts each group's pages and only then filters, so a picked
// application keeps all its pages, including those that do not match the questionnaire themselves.
std::vector<Application> applications_of(const std::vector<AnswerSet>& sets, const AnswerFilter& filter) {
  std::vector<Application> all;
  // Holds places in the vector, not pointers, because the vector may move its elements as it
  // grows.
  std::map<std::string, std::size_t> by_run;
  for (const AnswerSet& set : sets) {
    const auto [at, fresh] = by_run.emplace(set.run, all.size());
    // The number starts from a real id; starting from the default 0, the minimum below would stay
    // 0 for positive ids.
    if (fresh) all.push_back(Application{set.id, {}});
    Application& application = all[at->second];
    application.number = std::min(application.number, set.id);
    application.pages.push_back(set);
  }
  std::vector<Application> picked;
  for (Application& application : all) {
    std::stable_sort(application.pages.begin(), application.pages.end(),
                     [](const AnswerSet& a, const AnswerSet& b) { return a.page < b.page; });
    if (taken(application, filter)) picked.push_back(std::move(application));
  }
  std::sort(picked.begin(), picked.end(),
            [](const Application& a, const Application& b) { return a.number < b.number; });
  return picked;
}

// Chosen entries "Red" and "Blue" give "Red; Blue", a check box gives "yes" or "no", and a choice
// with nothing chosen gives an empty text.
std::string cell_text(const AnswerCell& cell) {
  if (!cell.choice) return cell.text;
  std::string text;
  for (const AnswerChoice& choice : cell.chosen) text += (text.empty() ? "" : "; ") + choice.text;
  return text;
}

std::vector<AnswerColumn> answer_columns(const std::vector<Application>& applications) {
  std::vector<AnswerColumn> columns;
  std::set<ColumnKey> seen;
  // Each page's items in dialog order, pages in order: a column first seen
  // on a later application goes after those of its page.
  for (const Application& application : applications)
    for (const AnswerSet& page : application.pages)
      for (const AnswerControl& control : page.controls) {
        // Later buttons of a radio group and items known from earlier applications stop here, so
        // the first control met supplies the column's label and kind.
        if (!seen.insert(key_of(page, control)).second) continue;
        AnswerColumn column{page.page,
                            page.dialog_script,
                            column_item(control),
                            is_radio(control) ? kRadioGroup : control.kind,
                            control.label,
                            ""};
        // Finds the first column of a later page or script, which keeps the columns sorted by
        // both. With columns on pages 1, 1 and 2, a new item of page 1 under the same script goes
        // in third.
        const auto after = std::find_if(columns.begin(), columns.end(), [&](const AnswerColumn& c) {
          return std::tie(c.page, c.dialog_script) > std::tie(column.page, column.dialog_script);
        });
        columns.insert(after, std::move(column));
      }
  std::map<std::string, unsigned> uses;
  for (const char* fixed : kExportFixedHeaders) uses[fixed] = 1;  // an item named "user" is told apart too
  for (AnswerColumn& column : columns) {
    column.header = column.label.empty() ? "Item " + std::to_string(column.item) : column.label;
    ++uses[column.header];
  }
  // This needs a pass of its own: whether a label repeats is known only after all are counted, and
  // the first column with it needs the suffix as much as the second.
  for (AnswerColumn& column : columns)
    if (uses[column.header] > 1)
      column.header += " (page " + std::to_string(column.page) + ", item " + std::to_string(column.item) + ")";
  return columns;
}

// Page number and script must both match, so an application that ran another script on that page
// has no cell here. The cell is made at the first matching control, which keeps "not reached"
// apart from "reached but left blank".
std::optional<AnswerCell> cell_of(const Application& application, const AnswerColumn& column) {
  for (const AnswerSet& page : application.pages) {
    if (page.page != column.page || page.dialog_script != column.dialog_script) continue;
    std::optional<AnswerCell> cell;
    for (const AnswerControl& control : page.controls) {
      if (column_item(control) != column.item) continue;
      if (!cell) cell.emplace();
      // Each button of the group passes through here, but only a checked one adds an entry. Its
      // position is the distance from the first button: item 6 in group 4 gives 2. With none
      // checked, the cell is a choice with nothing chosen.
      if (is_radio(control)) {
        cell->choice = true;
        if (control.checked)
          cell->chosen.push_back(AnswerChoice{static_cast<std::uint16_t>(control.item - control.group), control.text});
      } else if (control.kind == item_kind_name(ItemKind::Check)) {
        cell->choice = cell->check = true;
        cell->checked = control.checked;
        // A check box always gets an entry, so summarize counts an unchecked one under "no" and
        // not as nothing chosen.
        cell->chosen.push_back(control.checked ? AnswerChoice{0, "yes"} : AnswerChoice{1, "no"});
      } else if (control.kind == item_kind_name(ItemKind::Edit)) {
        cell->text = control.text;
      } else {
        cell->choice = true;
        cell->multiple = control.multiple;
        cell->chosen = control.chosen;
      }
    }
    if (cell) return cell;
  }
  return std::nullopt;
}

// Groups applications by the first page's argument line, then works out columns for each group
// separately, so a label is told apart only from others in the same questionnaire.
std::vector<QuestionnaireSummary> summarize(const std::vector<Application>& applications) {
  std::vector<QuestionnaireSummary> summaries;
  std::map<std::string, std::vector<Application>> by_questionnaire;
  for (const Application& application : applications) {
    const std::string& questionnaire = application.pages.front().questionnaire;
    auto& group = by_questionnaire[questionnaire];
    // The map sorts by name, so the vector keeps the order of first appearance. An empty group
    // marks a new questionnaire, which is why this test comes before the push.
    if (group.empty()) summaries.push_back(QuestionnaireSummary{questionnaire, 0, {}});
    group.push_back(application);
  }
  for (QuestionnaireSummary& summary : summaries) {
    const std::vector<Application>& group = by_questionnaire[summary.questionnaire];
    summary.applications = group.size();
    for (const AnswerColumn& column : answer_columns(group)) {
      ItemSummary item;
      item.column = column;
      for (const Application& application : group) {
        const std::optional<AnswerCell> cell = cell_of(application, column);
        if (!cell) continue;
        ++item.reached;
        item.choice = cell->choice;
        if (!item.choice) {
          // A blank text still counts as reached: 5 reached with 3 texts means 2 left it empty.
          if (!cell->text.empty()) item.texts.push_back(cell->text);
          continue;
        }
        if (cell->chosen.empty()) ++item.none;
        for (const AnswerChoice& choice : cell->chosen) {
          // Text and position must both agree, so equal texts at two places in a list are counted
          // separately.
          auto counted = std::find_if(item.entries.begin(), item.entries.end(), [&](const EntryCount& e) {
            return e.entry == choice.text && e.position == choice.position;
          });
          if (counted == item.entries.end())
            counted = item.entries.insert(item.entries.end(), EntryCount{choice.text, 0, choice.position});
          ++counted->count;
        }
      }
      // Entries were added as applications chose them; this puts them in list order, and those
      // sharing a position stay in the order first met.
      std::stable_sort(item.entries.begin(), item.entries.end(),
                       [](const EntryCount& a, const EntryCount& b) { return a.position < b.position; });
      summary.items.push_back(std::move(item));
    }
  }
  return summaries;
}

}  // namespace ventarw
