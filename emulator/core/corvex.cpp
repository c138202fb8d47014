// The Corvex engine: commands matched against a table of forms, each form a
// pattern with named parts that the form's action checks and uses.
#include "emulator/core/corvex.h"

#include <array>
#include <optional>

namespace ventarw {

namespace {

// A pattern's parts: {name} takes the text up to the pattern's next literal
// character; everything else must match exactly.
struct Parts {
  std::array<std::string_view, 4> values;
  std::size_t count = 0;
};

bool match_pattern(std::string_view pattern, std::string_view text, Parts& parts) {
  std::size_t p = 0, t = 0;
  while (p < pattern.size()) {
    if (pattern[p] == '{') {
      p = pattern.find('}', p) + 1;
      const std::size_t end = p < pattern.size() ? text.find(pattern[p], t) : text.size();
      if (end == std::string_view::npos || parts.count == parts.values.size()) return false;
      parts.values[parts.count++] = text.substr(t, end - t);
      t = end;
    } else {
      if (t >= text.size() || text[t] != pattern[p]) return false;
      ++p;
      ++t;
    }
  }
  return t == text.size();
}

// Decimal digits only, kept modulo 2^32.
std::optional<std::uint32_t> parse_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// A user number as the module writes it: the 32 bits read as signed.
std::optional<std::uint32_t> parse_user_number(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::optional<std::uint32_t> value = parse_digits(negative ? text.substr(1) : text);
  if (value && negative) *value = 0u - *value;
  return value;
}

CorvexResult refuse(std::int16_t code, std::string reason) { return CorvexResult{code, std::move(reason)}; }

// Why an amount is not taken: the engine adds whole numbers written in
// decimal digits and nothing else.
std::string amount_refusal(std::string_view amount) {
  const std::string shown = "amount \"" + std::string(amount) + "\"";
  if (amount.size() > 1 && amount[0] == '-' && parse_digits(amount.substr(1)))
    return shown + " is negative: the engine only adds";
  return shown + " is not a number";
}

// [set(user,ID,"FIELD+AMOUNT")]: parts are ID, FIELD, AMOUNT. The sum is
// taken on the record as read within one change of the store, so that no
// other process's change of the same field can fall between read and write.
CorvexResult add_to_user_field(const Parts& parts, Store& store) {
  const std::optional<std::uint32_t> id = parse_user_number(parts.values[0]);
  if (!id) return refuse(kCorvexBadUserNumber, "bad user number \"" + std::string(parts.values[0]) + "\"");
  const UserField* field = find_assignable_field(parts.values[1]);
  const std::optional<std::uint32_t> amount = parse_digits(parts.values[2]);
  CorvexResult result;
  const bool found = store.update_user(*id, [&](UserRecord& record) {
    if (field == nullptr) {
      result = refuse(kCorvexUnknownField, "unknown field " + std::string(parts.values[1]));
    } else if (field->u32 == nullptr && field->u16 == nullptr) {
      result = refuse(kCorvexNotNumeric, std::string(parts.values[1]) + " is not a numeric field");
    } else if (!amount) {
      result = refuse(kCorvexBadAmount, amount_refusal(parts.values[2]));
    } else if (field->u32 != nullptr) {
      record.*field->u32 += *amount;
    } else {
      record.*field->u16 = static_cast<std::uint16_t>(record.*field->u16 + *amount);
    }
    return result.code == kCorvexDone;
  });
  if (!found) return refuse(kCorvexUnknownUser, "no user " + std::string(parts.values[0]));
  return result;
}

// Columns: the command's pattern, the action run on its parts. Row order is
// the order of matching.
struct CorvexForm {
  std::string_view pattern;
  CorvexResult (*action)(const Parts&, Store&);
};
constexpr CorvexForm kCorvexForms[] = {
    {"[set(user,{id},\"{field}+{amount}\")]", add_to_user_field},
};

}  // namespace

CorvexResult corvex_execute(std::string_view command, Store& store) {
  for (const CorvexForm& form : kCorvexForms) {
    Parts parts;
    if (match_pattern(form.pattern, command, parts)) return form.action(parts, store);
  }
  return refuse(kCorvexUnknownCommand, "unknown command");
}

}  // namespace ventarw
