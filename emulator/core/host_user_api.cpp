// Host functions of the caller's user record, generated from the field list:
// VNGETUSER<api> for every field, VNSETUSER<api> for the assignable ones. A
// slot whose user the store does not hold reads as empty and keeps nothing.
// Each setter reads and stores the record as one change of the store.
#include "emulator/core/host.h"

#include "emulator/core/text_copy.h"
#include "emulator/core/user_fields.h"

namespace ventarw {

template <class T>
T Host::user_number(const Slot& slot, T UserRecord::*field) const {
  const std::optional<UserRecord> record = user_of(slot);
  return record ? (*record).*field : T{};
}

template <class T>
void Host::set_user_number(Slot& slot, T UserRecord::*field, T value) {
  slot.watch.record_changed();
  store_.update_user(slot.user_id, [&](UserRecord& record) {
    record.*field = value;
    return true;
  });
}

char* Host::user_text(const Slot& slot, std::string UserRecord::*field, char* text, std::uint16_t size) const {
  const std::optional<UserRecord> record = user_of(slot);
  return copy_text_out(text, size, record ? (*record).*field : std::string());
}

// Setters give back the text they were handed.
char* Host::set_user_text(Slot& slot, const char* assignment, const char* text) {
  slot.watch.record_changed();
  store_.update_user(slot.user_id, [&](UserRecord& record) {
    ventarw::set_user_text(record, *find_assignable_field(assignment), text_or_empty(text));
    return true;
  });
  return const_cast<char*>(text);
}

// The user number is the slot's, whether or not the store holds the user.
#define VENTARW_GETTER_KEY(api) \
  std::uint32_t Host::VNGETUSER##api(Slot& slot) { return slot.user_id; }
#define VENTARW_GETTER_TEXT(api)                                           \
  char* Host::VNGETUSER##api(Slot& slot, char* text, std::uint16_t size) { \
    return user_text(slot, &UserRecord::api, text, size);                  \
  }
#define VENTARW_GETTER_U32(api) \
  std::uint32_t Host::VNGETUSER##api(Slot& slot) { return user_number(slot, &UserRecord::api); }
#define VENTARW_GETTER_U16(api) \
  std::uint16_t Host::VNGETUSER##api(Slot& slot) { return user_number(slot, &UserRecord::api); }
#define VENTARW_GETTER_DATE(api) VENTARW_GETTER_U32(api)

#define VENTARW_SETTER_TEXT(api) \
  char* Host::VNSETUSER##api(Slot& slot, const char* text) { return set_user_text(slot, #api, text); }
#define VENTARW_SETTER_U32(api) \
  void Host::VNSETUSER##api(Slot& slot, std::uint32_t value) { set_user_number(slot, &UserRecord::api, value); }
#define VENTARW_SETTER_U16(api) \
  void Host::VNSETUSER##api(Slot& slot, std::uint16_t value) { set_user_number(slot, &UserRecord::api, value); }
#define VENTARW_SETTER_ASSIGN(api, kind) VENTARW_SETTER_##kind(api)
#define VENTARW_SETTER_FIXED(api, kind)

#define VENTARW_USER_FUNCTIONS(api, name, kind, width, assign) \
  VENTARW_GETTER_##kind(api) VENTARW_SETTER_##assign(api, kind)
VENTARW_USER_FIELDS(VENTARW_USER_FUNCTIONS)

}  // namespace ventarw
