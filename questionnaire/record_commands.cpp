// The result script's record commands: AV sends the host's command engine an
// addition to a field of the caller's record, SV stores a text into the
// record, CN has the host run another module in the slot.
#include "questionnaire/answer_writer.h"
#include "questionnaire/date_text.h"
#include "questionnaire/line_fields.h"

#include <cstdio>
#include <cstring>

// [set(user,<id>,"<field>+<amount>")], for positive amounts only; the amount
// goes out as written.
void AnswerWriter::av() {
  field(2, s_.fld_t2);
  field(3, s_.fld_t3);
  if (field_number(s_.fld_t3) <= 0) return;
  const auto user = static_cast<std::int32_t>(q_.VnGetUserID());
  // printf's "[set(user,%ld,\"%s+%s\")]", cut to fld_t as snprintf cuts.
  CutText(s_.fld_t, sizeof s_.fld_t)
      .text("[set(user,")
      .signed_number(user)
      .text(",\"")
      .text(s_.fld_t2)
      .text("+")
      .text(s_.fld_t3)
      .text("\")]");
  q_.VnCorvexExecute(s_.fld_t);
}

// The value is the literal of field 4, or with the source EB the text of the
// edit box whose item number field 4 gives (not checked for being positive).
void AnswerWriter::sv() {
  field(2, s_.fld_t);
  field(3, s_.fld_t2);
  field(4, s_.fld_t3);
  upper_ascii(s_.fld_t2);
  if (std::strcmp(s_.fld_t2, "EB") == 0) {
    const std::int16_t n = field_number(s_.fld_t3);
    s_.fld_t3[0] = '\0';
    q_.VnGetText(item_id(n), s_.fld_t3, 180);
    s_.fld_t3[180] = '\0';
  }
  q_.setuserinfo(s_.fld_t, s_.fld_t3);
}

void AnswerWriter::cn() {
  field(2, s_.plugin_file);
  field(3, s_.plugin_param);
  q_.VnSlotPlugIn(s_.plugin_file, s_.plugin_param);
}
