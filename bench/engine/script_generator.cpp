// The generators. Fields have the lengths real scripts give them: numbers of
// one to four digits, labels of a few words, texts up to a long sentence, a
// quoted text with commas now and then.
#include "bench/engine/script_generator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

// Words are picked by index, so adding, dropping or moving one changes the generated scripts and
// lists. Each must begin with a lower-case letter, as words() turns the first one into a capital
// by arithmetic.
constexpr const char* kWords[] = {
    "your",  "name", "address", "please",  "tell",  "us",       "about",  "the",    "service",   "how",
    "often", "do",   "you",     "call",    "this",  "board",    "which",  "topics", "interest",  "most",
    "would", "like", "to",      "receive", "our",   "weekly",   "letter", "by",     "mail",      "and",
    "phone", "city", "country", "age",     "group", "comments", "member", "since",  "favourite", "files",
};

// A small deterministic generator: the same scripts on every run.
class Maker {
 public:
  // A state of zero would stay zero through every shift and xor, so the seed is not used raw: seed
  // 0 starts from 1.
  explicit Maker(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Both ends are included: number(1, 3) adds 0, 1 or 2 to 1. High must not be below low, or the
  // remainder is taken by zero or by a huge wrapped number.
  unsigned number(unsigned low, unsigned high) { return low + next() % (high - low + 1); }
  // Words up to a length between low and high characters.
  std::string words(std::size_t low, std::size_t high) {
    // The length drawn is the least the text will have. Whole words are added until it is reached,
    // so the last one may run past it: with 10 wanted, "your name" has 9 characters and still gets
    // another word.
    const std::size_t want = number(static_cast<unsigned>(low), static_cast<unsigned>(high));
    std::string text;
    while (text.size() < want) {
      if (!text.empty()) text += ' ';
      text += kWords[next() % std::size(kWords)];
    }
    // Needs at least one word in the text, so low must be 1 or more. The smallest low in use is 2,
    // from text_field(5, 25) halving its 5.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
  }
  // A text field: now and then quoted with a comma in it.
  std::string text_field(std::size_t low, std::size_t high) {
    // One draw in four gives the quoted form. Its two halves share the length: 15 to 70 becomes
    // two texts of 7 to 35 around the comma.
    if (next() % 4 != 0) return words(low, high);
    std::string quoted(1, '"');
    quoted += words(low / 2, high / 2);
    quoted += ", ";
    quoted += words(low / 2, high / 2);
    quoted += '"';
    return quoted;
  }

 private:
  std::uint32_t state_;
};

// The callers' braces evaluate their fields from left to right, so the random draws among them
// keep one order; ordinary function arguments would leave that order to the compiler. The first
// field must not be empty, as a comma is added only once the line holds something; a later empty
// field keeps its place.
std::string join(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& f : fields) {
    if (!line.empty()) line += ',';
    line += f;
  }
  return line;
}
std::string num(unsigned v) { return std::to_string(v); }

// Lines of a dialog script, item numbers counting on from 1.
class DialogLines {
 public:
  // The Maker is shared by reference and must outlive this object. All lines draw from its one
  // stream, so one more draw in any generator changes the lines after it.
  explicit DialogLines(Maker& m) : m_(m) {}
  std::string line(const char* code);

  // The unused parameter gives every generator the same signature, which the table of member
  // pointers below needs.
  std::string ds(const std::string&) { return "DS,1,10,10,400,300," + m_.words(10, 30); }
  std::string bs(const std::string&) { return m_.next() % 2 ? "BS,100,280,OK,OK" : "BS,160,280,CANCEL,Cancel"; }
  std::string eb(const std::string&) {
    std::string l =
        join({"EB", num(next_item()), pos(), num(m_.number(60, 250)), num(m_.number(10, 200)), num(m_.number(1, 3))});
    static constexpr const char* kDefaults[] = {",TD,", ",UD,FIRST", ",UD,CITY", ",SD,SYSTEMNAME", ""};
    // Each kind brings its own leading comma, and the empty one leaves the line without a default.
    // ",TD," also ends in a comma, so the text drawn next follows it directly.
    const char* kind = kDefaults[m_.next() % std::size(kDefaults)];
    l += kind;
    if (std::strcmp(kind, ",TD,") == 0) l += m_.text_field(5, 25);
    return l;
  }
  // One generator for LT, CT and RT, which differ only in the code they begin with.
  std::string text(const std::string& code) {
    return join({code, pos(), num(m_.number(60, 380)), num(m_.number(1, 3)), m_.text_field(15, 70)});
  }
  std::string sb(const std::string&) { return join({"SB", pos(), num(m_.number(50, 380)), num(m_.number(10, 60))}); }
  std::string button(const std::string& code) {
    std::string l = join({code, num(next_item()), pos(), num(m_.number(60, 200)), "1", m_.words(6, 30)});
    if (m_.next() % 3 == 0) l += ",DEFAULT";
    return l;
  }
  std::string list(const std::string& code) {
    // The code is a std::string, so == compares the characters. The path comes out as field 7,
    // where process_floor looks for the list file: code, item, two fields from pos(), two numbers,
    // path.
    const char* file = code == "LB" ? kCityList : code == "LM" ? kTopicList : kCountryList;
    return join(
        {code, num(next_item()), pos(), num(m_.number(80, 200)), num(m_.number(40, 120)), std::string("C:\\") + file});
  }
  std::string bare(const std::string& code) { return code; }
  std::string ui(const std::string&) {
    static constexpr const char* kNames[] = {"FIRST", "LAST", "CITY", "USERBALANCE", "BIRTH", "NAME"};
    return join({"UI", pos(), num(m_.number(60, 200)), kNames[m_.next() % std::size(kNames)]});
  }
  std::string si(const std::string&) {
    static constexpr const char* kNames[] = {"SYSTEMNAME", "TODAYSDATE", "TIMENOW", "PAGEFROM"};
    return join({"SI", pos(), num(m_.number(60, 200)), kNames[m_.next() % std::size(kNames)]});
  }

 private:
  unsigned next_item() {
    // Gives the present number and then steps on, from 1 to 999 and back to 1: 998 % 999 + 1 =
    // 999, and 999 % 999 + 1 = 1.
    const unsigned n = item_;
    item_ = item_ % 999 + 1;
    return n;
  }
  // Gives two fields in one string, with the comma between them. The second steps down the page by
  // 12: 10 becomes 22, then 34, up to 910, where 910 % 900 + 12 starts again at 22.
  std::string pos() {
    y_ = y_ % 900 + 12;
    return num(m_.number(5, 300)) + "," + num(y_);
  }

  Maker& m_;
  unsigned item_ = 1;
  unsigned y_ = 10;
};

// Lines of a result script, item numbers counting on from 1.
class ResultLines {
 public:
  explicit ResultLines(Maker& m) : m_(m) {}
  std::string line(const char* code);

  std::string item(const std::string& code) { return code + "," + n(); }
  std::string ui(const std::string&) {
    static constexpr const char* kNames[] = {"FIRST", "LAST", "CITY", "ID", "USERBALANCE", "BIRTH"};
    return std::string("UI,") + kNames[m_.next() % std::size(kNames)];
  }
  std::string si(const std::string&) {
    static constexpr const char* kNames[] = {"SYSTEMNAME", "TODAYSDATE", "TIMENOW"};
    return std::string("SI,") + kNames[m_.next() % std::size(kNames)];
  }
  // Four draws in five give a count of 1, the fifth a count of 2.
  std::string el(const std::string&) { return m_.next() % 5 ? "EL,1" : "EL,2"; }
  std::string one(const std::string& code) { return code + ",1"; }
  std::string lt(const std::string&) { return "LT," + (m_.next() % 3 ? m_.words(5, 20) + ":" : m_.text_field(10, 40)); }
  std::string cb(const std::string&) { return join({"CB", n(), "Yes", "No"}); }
  std::string list(const std::string& code) {
    // The path is field 3 here, the one dialog_floor reads for LB and LM lines.
    return join({code, n(), std::string("C:\\") + (code == "LB" ? kCityList : kTopicList)});
  }
  std::string rb(const std::string&) { return join({"RB", n(), "3", "Daily", "Weekly", "Monthly"}); }
  std::string av(const std::string&) { return join({"AV", "BALANCE", num(m_.number(1, 50))}); }
  std::string sv(const std::string&) {
    // Only the EB form calls n(), so only that form uses up an item number.
    return m_.next() % 2 ? join({"SV", "CITY", "EB", n()}) : join({"SV", "COMPANY", "LT", m_.words(5, 30)});
  }
  // The quotes keep the two paths and their comma together as one field.
  std::string cn(const std::string&) { return "CN,NEXT.DLL,\"C:\\NEXT.DLG,C:\\NEXT.RES\""; }

 private:
  // Counts like next_item() above, wrapping from 999 to 1.
  std::string n() {
    const unsigned v = item_;
    item_ = item_ % 999 + 1;
    return num(v);
  }

  Maker& m_;
  unsigned item_ = 1;
};

// A row ties a command code to a member function of Lines, so the same row type and search serve
// both script kinds.
template <class Lines>
struct LineRow {
  const char* code;
  std::string (Lines::*make)(const std::string& code);
};

// Columns: command code, the line's generator.
// clang-format off
constexpr LineRow<DialogLines> kDialogLines[] = {
  {"DS", &DialogLines::ds},     {"BS", &DialogLines::bs},     {"EB", &DialogLines::eb},
  {"LT", &DialogLines::text},   {"CT", &DialogLines::text},   {"RT", &DialogLines::text},
  {"SB", &DialogLines::sb},     {"CB", &DialogLines::button}, {"LB", &DialogLines::list},
  {"LM", &DialogLines::list},   {"CL", &DialogLines::list},   {"GS", &DialogLines::bare},
  {"GE", &DialogLines::bare},   {"RB", &DialogLines::button}, {"UI", &DialogLines::ui},
  {"SI", &DialogLines::si},
};
// A code listed here also counts as a result code for is_result_code(), which decides whether a
// one-command workload gets a result script.
constexpr LineRow<ResultLines> kResultLines[] = {
  {"EB", &ResultLines::item},   {"UI", &ResultLines::ui},     {"SI", &ResultLines::si},
  {"EL", &ResultLines::el},     {"FF", &ResultLines::one},    {"LT", &ResultLines::lt},
  {"SC", &ResultLines::one},    {"TB", &ResultLines::one},    {"DQ", &ResultLines::one},
  {"CB", &ResultLines::cb},     {"CL", &ResultLines::item},   {"LB", &ResultLines::list},
  {"LM", &ResultLines::list},   {"RB", &ResultLines::rb},     {"AV", &ResultLines::av},
  {"SV", &ResultLines::sv},     {"CN", &ResultLines::cn},
};
// clang-format on

template <class Lines, std::size_t N>
const LineRow<Lines>* find_line(const LineRow<Lines> (&rows)[N], const char* code) {
  for (const LineRow<Lines>& row : rows)
    if (std::strcmp(row.code, code) == 0) return &row;
  // Null is an ordinary answer: line() and the is_..._code() functions all test for it.
  return nullptr;
}

// Defined after the table, which in turn needs the finished class for its member pointers. A code
// without a row comes back as a bare line.
std::string DialogLines::line(const char* code) {
  const LineRow<DialogLines>* row = find_line(kDialogLines, code);
  return row ? (this->*row->make)(code) : std::string(code);
}

std::string ResultLines::line(const char* code) {
  const LineRow<ResultLines>* row = find_line(kResultLines, code);
  return row ? (this->*row->make)(code) : std::string(code);
}

// A dialog page of 97 lines: four sections of 23, the three lists and two texts.
// clang-format off
constexpr const char* kDialogSection[] = {
  "LT", "CT", "EB", "EB", "LT", "EB", "RT", "CB", "CB", "LT", "UI", "EB",
  "SB", "GS", "RB", "RB", "RB", "GE", "LT", "SI", "EB", "CB", "LT",
};
constexpr const char* kDialogPageTail[] = {"LB", "LM", "CL", "LT", "LT"};

// A result page of 99 lines: four records of 22, then the list and record
// commands and a few more.
constexpr const char* kResultSection[] = {
  "LT", "UI", "SC", "UI", "EL", "LT", "TB", "EB", "EL", "LT", "DQ",
  "EB", "DQ", "EL", "CB", "TB", "CL", "EL", "RB", "EL", "SI", "EL",
};
constexpr const char* kResultPageTail[] = {"LB", "LM", "AV", "SV", "SV", "CN", "FF", "EL", "LT", "EB", "CB"};

// clang-format on

std::vector<const char*> page(const char* const* section, std::size_t section_size, const char* const* tail,
                              std::size_t tail_size) {
  std::vector<const char*> codes;
  for (int i = 0; i < 4; ++i) codes.insert(codes.end(), section, section + section_size);
  codes.insert(codes.end(), tail, tail + tail_size);
  return codes;
}

// The code of body line i; lists give way to texts when the shape says so.
const char* body_code(const std::vector<const char*>& codes, std::size_t i, ScriptShape shape,
                      const char* const* list_codes, std::size_t list_count) {
  // A single wanted code wins over the lists flag, so a script of LB lines keeps its lists in
  // either case.
  if (shape.only != nullptr) return shape.only;
  const char* code = codes[i % codes.size()];
  if (!shape.lists && std::find_if(list_codes, list_codes + list_count,
                                   [&](const char* c) { return std::strcmp(c, code) == 0; }) != list_codes + list_count)
    return "LT";
  return code;
}

}  // namespace

std::string list_file_text(std::size_t lines, unsigned seed) {
  Maker m(seed);
  std::vector<std::string> items;
  items.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) items.push_back(m.words(4, 24));
  // Sorting comes after all the draws, so it changes the order of the items but not their text.
  // Equal items may occur and are kept.
  std::sort(items.begin(), items.end());
  std::string text;
  for (const std::string& item : items) text += item + "\r\n";
  return text;
}

std::string dialog_script_text(std::size_t lines, ScriptShape shape) {
  // The seed is fixed, so two mixed scripts of the same shape share their lines from the top, and
  // the longer one only goes on further.
  Maker m(7);
  DialogLines out(m);
  static const std::vector<const char*> codes =
      page(kDialogSection, std::size(kDialogSection), kDialogPageTail, std::size(kDialogPageTail));
  static constexpr const char* kListCodes[] = {"LB", "LM", "CL"};
  std::string text;
  // The mix opens with the dialog and closes with its two buttons.
  const bool framed = shape.only == nullptr && lines >= 3;
  // Below three lines there is no room for the frame, and lines - 3 would wrap round. With 100
  // lines the body is 97, exactly one page.
  const std::size_t body = framed ? lines - 3 : lines;
  if (framed) text += out.line("DS") + "\r\n";
  for (std::size_t i = 0; i < body; ++i)
    text += out.line(body_code(codes, i, shape, kListCodes, std::size(kListCodes))) + "\r\n";
  // Written out and not drawn through bs(), which might give the same button twice.
  if (framed) text += "BS,100,280,OK,OK\r\nBS,160,280,CANCEL,Cancel\r\n";
  return text;
}

std::string result_script_text(std::size_t lines, ScriptShape shape, const std::string& answers) {
  Maker m(11);
  ResultLines out(m);
  static const std::vector<const char*> codes =
      page(kResultSection, std::size(kResultSection), kResultPageTail, std::size(kResultPageTail));
  static constexpr const char* kListCodes[] = {"LB", "LM"};
  std::string text = "ANSWERS,T," + answers + "\r\n";
  // The header is one of the lines, so 100 lines leave 99 commands, one page. Writing i + 1 <
  // lines and not i < lines - 1 keeps a count of 0 from wrapping round.
  for (std::size_t i = 0; i + 1 < lines; ++i)
    text += out.line(body_code(codes, i, shape, kListCodes, std::size(kListCodes))) + "\r\n";
  return text;
}

// A code may be in both tables, as EB and LT are, so this and is_result_code() can both be true.
bool is_dialog_code(const char* code) { return find_line(kDialogLines, code) != nullptr; }
bool is_result_code(const char* code) { return find_line(kResultLines, code) != nullptr; }
