// What a sysop reads of the answer sets kept: applications (the pages one
// slot ran through, in order), picked by questionnaire, caller and time; a
// summary per questionnaire and item; and the table an export writes, one
// row per application and one column per item. The command line and the
// sysop's pages show the same.
#pragma once

#include "emulator/core/answer_set.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ventarw {

struct Application {
  std::int64_t number = 0;       // the id of its first page's set
  std::vector<AnswerSet> pages;  // in page order
};

// Which applications to take. The questionnaire is an argument line or a
// dialog script's DOS name (any case) that one of its pages ran under;
// since and until are "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS", both ends
// within, a date alone its whole day.
struct AnswerFilter {
  std::string questionnaire;  // empty: any
  std::optional<std::uint32_t> user;
  std::string since;
  std::string until;
};

std::vector<Application> applications_of(const std::vector<AnswerSet>& sets, const AnswerFilter& filter = {});

// One column of a questionnaire's answers: an item on a page, told apart by
// the dialog script that page ran; a radio group is one column, named by
// its first button's item.
struct AnswerColumn {
  std::uint32_t page = 0;
  std::string dialog_script;
  std::int32_t item = 0;
  std::string kind;    // item_kind_name, or "radio group"
  std::string label;   // as the first application that reached it named it
  std::string header;  // the label, or "Item N"; made unique with the page and item where labels repeat
};

// The columns an export writes before the items' own; no item's header is one of them.
inline constexpr const char* kExportFixedHeaders[] = {"application", "answered", "user", "line", "questionnaire"};

// The columns of these applications, in page and then dialog order.
std::vector<AnswerColumn> answer_columns(const std::vector<Application>& applications);
// What an application answered in a column: a text (an edit box), or the
// entries chosen: a list's, the checked button of a radio group (its
// caption, its place in the group), "yes" or "no" for a check box.
struct AnswerCell {
  bool choice = false;
  bool multiple = false;  // a list box of multiple selection
  bool check = false;     // a check box: checked or not
  bool checked = false;
  std::string text;
  std::vector<AnswerChoice> chosen;
};
// Nothing when the application did not reach the column's page.
std::optional<AnswerCell> cell_of(const Application& application, const AnswerColumn& column);
// The cell as one text: the text, or the entries chosen joined by "; ".
std::string cell_text(const AnswerCell& cell);

struct EntryCount {
  std::string entry;
  std::size_t count = 0;
  std::uint32_t position = 0;  // in the list (yes before no)
};
struct ItemSummary {
  AnswerColumn column;
  bool choice = false;
  std::size_t reached = 0;          // applications that reached the item
  std::vector<EntryCount> entries;  // choices: each entry chosen, in list order
  std::size_t none = 0;             // choices: reached with nothing chosen
  std::vector<std::string> texts;   // texts: those given (not empty), oldest first
};
struct QuestionnaireSummary {
  std::string questionnaire;  // the first page's argument line
  std::size_t applications = 0;
  std::vector<ItemSummary> items;
};
// One summary per questionnaire, in the order first answered.
std::vector<QuestionnaireSummary> summarize(const std::vector<Application>& applications);

}  // namespace ventarw
