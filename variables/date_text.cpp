// The date text of user and system variables, decoded by the host.
#include "variables/date_text.h"

#include "host/ventarw.h"

#include <cstdio>

void write_host_date(std::uint32_t date, char* info) {
  std::uint16_t fld_yr = 0, fld_mm = 0, fld_dd = 0;
  info[0] = '\0';
  VNDATEDECODE(date, &fld_yr, &fld_mm, &fld_dd);
  std::snprintf(info, 20, "%u/%u/%u", unsigned{fld_mm}, unsigned{fld_dd}, unsigned{fld_yr});
}
