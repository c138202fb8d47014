// The CSV and JSON exports of applications. The guard against formulas
// follows the usual advice for CSV injection: the cell keeps its text, led
// by a single quote, in quotes, so that no spreadsheet evaluates it.
#include "emulator/core/answer_export.h"

#include <cstdio>

namespace ventarw {

namespace {

// The first characters that make a spreadsheet read a cell as a formula.
constexpr char kFormulaStarts[] = {'=', '+', '-', '@', '\t', '\r'};

bool starts_formula(std::string_view text) {
  // An empty view has no front() to read, so it has to leave here before the loop.
  if (text.empty()) return false;
  for (const char c : kFormulaStarts)
    if (text.front() == c) return true;
  return false;
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character below 0x20 without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The order of the tests matters: cell_of sets choice on check boxes and multiple-selection lists
// too, so those are asked about first. A multiple-selection list with nothing chosen therefore
// becomes [], a radio group with nothing chosen null, and an edit box left blank "".
void append_json_value(std::string& out, const std::optional<AnswerCell>& cell) {
  if (!cell) {
    out += "null";
  } else if (cell->check) {
    out += cell->checked ? "true" : "false";
  } else if (cell->multiple) {
    out += '[';
    for (std::size_t i = 0; i < cell->chosen.size(); ++i) {
      if (i > 0) out += ", ";
      append_json_string(out, cell->chosen[i].text);
    }
    out += ']';
  } else if (cell->choice && cell->chosen.empty()) {
    out += "null";
  } else {
    append_json_string(out, cell_text(*cell));
  }
}

// The values stand in the order of kExportFixedHeaders and must change with it. The first page
// speaks for the whole application, so pages must not be empty; applications_of makes no
// application without a page.
std::vector<std::string> fixed_cells(const Application& application) {
  const AnswerSet& first = application.pages.front();
  return {std::to_string(application.number), first.answered, std::to_string(first.user_id), first.line,
          first.questionnaire};
}

}  // namespace

// A text of =1+1 becomes "'=1+1" and a,b becomes "a,b", quotes included. The guard looks at the
// first character alone, so a typed -5 gets the single quote as well.
std::string csv_field(std::string_view text) {
  const bool guarded = starts_formula(text);
  if (!guarded && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  if (guarded) field += '\'';
  for (const char c : text) {
    // A quote inside a quoted field is written twice, or it would end the field early.
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string export_csv(const std::vector<Application>& applications, bool bom) {
  const std::vector<AnswerColumn> columns = answer_columns(applications);
  std::string out = bom ? "\xEF\xBB\xBF" : "";
  // The header goes through the same quoting as the data, since labels can hold commas or start
  // like a formula too.
  const auto row = [&out](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i > 0 ? "," : "") + csv_field(cells[i]);
    out += "\r\n";
  };
  std::vector<std::string> header(std::begin(kExportFixedHeaders), std::end(kExportFixedHeaders));
  for (const AnswerColumn& column : columns) header.push_back(column.header);
  row(header);
  for (const Application& application : applications) {
    std::vector<std::string> cells = fixed_cells(application);
    for (const AnswerColumn& column : columns) {
      const std::optional<AnswerCell> cell = cell_of(application, column);
      // An item not reached and a box left blank both give an empty field here; only the JSON
      // export tells them apart.
      cells.push_back(cell ? cell_text(*cell) : "");
    }
    row(cells);
  }
  return out;
}

std::string export_json(const std::vector<Application>& applications) {
  const std::vector<AnswerColumn> columns = answer_columns(applications);
  std::string out = "[";
  for (std::size_t a = 0; a < applications.size(); ++a) {
    const Application& application = applications[a];
    const AnswerSet& first = application.pages.front();
    out += a > 0 ? ",\n  {" : "\n  {";
    out += "\"application\": " + std::to_string(application.number) + ", \"answered\": ";
    append_json_string(out, first.answered);
    out += ", \"user\": " + std::to_string(first.user_id) + ", \"line\": ";
    append_json_string(out, first.line);
    out += ", \"questionnaire\": ";
    append_json_string(out, first.questionnaire);
    for (const AnswerColumn& column : columns) {
      out += ", ";
      append_json_string(out, column.header);
      out += ": ";
      append_json_value(out, cell_of(application, column));
    }
    out += '}';
  }
  // Without applications the result is [] on one line; otherwise the closing bracket gets a line
  // of its own.
  out += applications.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace ventarw
