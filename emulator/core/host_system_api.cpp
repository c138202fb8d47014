// Host functions of the system settings, the clock and its date formats, and
// the Corvex engine.
#include "emulator/core/host.h"

#include "emulator/core/corvex.h"
#include "emulator/core/date_picture.h"
#include "emulator/core/text_copy.h"
#include "emulator/core/trace.h"

namespace ventarw {

// Answers a module's questions about settings, the clock and dates, and runs its Corvex commands.
// Each settings getter loads the settings from the store anew instead of keeping a copy here, and
// its slot plays no part in the answer. Texts leave through copy_text_out, which is given the
// caller's buffer and its size. The three date formatters share format_date and differ only in the
// picture they name.
std::uint16_t Host::VNGETSYSPAGEFROM(Slot&) { return store_.load_settings().page_from; }
std::uint16_t Host::VNGETSYSPAGETO(Slot&) { return store_.load_settings().page_to; }
std::uint8_t Host::VNGETSYSADULTAGE(Slot&) { return store_.load_settings().adult_age; }

char* Host::VNGETSYSSYSTEMNAME(Slot&, char* text, std::uint16_t size) {
  return copy_text_out(text, size, store_.load_settings().system_name);
}
char* Host::VNGETSYSCREDITCARD(Slot&, char* text, std::uint16_t size) {
  return copy_text_out(text, size, store_.load_settings().credit_card);
}
char* Host::VNGETSYSTIMEZONE(Slot&, char* text, std::uint16_t size) {
  return copy_text_out(text, size, store_.load_settings().time_zone);
}

std::uint32_t Host::VNDATETIMENOW() { return clock_.now_encoded(); }

// Null pointers are skipped: only what the caller asks for is filled.
void Host::VNDATEDECODE(std::uint32_t date, std::uint16_t* year, std::uint16_t* month, std::uint16_t* day) {
  const DateTime decoded = decode_host_date(date);
  if (year != nullptr) *year = decoded.year;
  if (month != nullptr) *month = decoded.month;
  if (day != nullptr) *day = decoded.day;
}

// The value 0 (no date) formats as the empty text.
char* Host::format_date(std::string Settings::*picture, std::uint32_t date, char* text, std::uint16_t size) {
  // The member pointer selects the picture, so one body serves all three formats. Zero is tested
  // first, so a missing date reaches neither the settings nor the decoder.
  const std::string formatted =
      date == 0 ? std::string() : format_date_picture(store_.load_settings().*picture, decode_host_date(date));
  return copy_text_out(text, size, formatted);
}

char* Host::VNSYSSHORTDATE(Slot&, std::uint32_t date, char* text, std::uint16_t size) {
  return format_date(&Settings::short_date_format, date, text, size);
}
char* Host::VNSYSLONGDATE(Slot&, std::uint32_t date, char* text, std::uint16_t size) {
  return format_date(&Settings::long_date_format, date, text, size);
}
char* Host::VNSYSTIME(Slot&, std::uint32_t date, char* text, std::uint16_t size) {
  return format_date(&Settings::time_format, date, text, size);
}

std::int16_t Host::VNCORVEXEXECUTE(Slot& slot, const char* command) {
  const CorvexResult result = corvex_execute(text_or_empty(command), store_);
  // A code of zero or more counts as a change, even if the command altered nothing. A negative
  // code goes to the watch with its reason.
  if (result.code >= 0)
    slot.watch.record_changed();
  else
    slot.watch.corvex_refused(command, result.reason);
  // The module gets only the code back, so the trace note spells out the command and the reason.
  if (result.code < 0 && tracing()) {
    std::string text = "Corvex refused ";
    trace::append_quoted(text, command);
    note(text + ": " + result.reason);
  }
  return result.code;
}

}  // namespace ventarw
