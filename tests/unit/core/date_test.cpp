// Host dates: the encoding, ISO texts, date pictures, and the host functions
// that decode and format dates with the configured formats.
#include "emulator/core/date_picture.h"
#include "emulator/core/host_date.h"
#include "host_fixture.h"

namespace {

using ventarw::DateTime;

TEST(HostDate, EncodingRoundTripsAndMatchesItsLayout) {
  const DateTime value{2026, 12, 22, 14, 5, 0};
  const std::uint32_t encoded = ventarw::encode_host_date(value);
  // The fields fill 32 bits: 12 for the year, 4 for the month, 5 each for day and hour, 6 for the
  // minute. No room is left for seconds, so only a value with 0 seconds round-trips.
  EXPECT_EQ(encoded, 2026u << 20 | 12u << 16 | 22u << 11 | 14u << 6 | 5u);
  EXPECT_EQ(ventarw::decode_host_date(encoded), value);
  EXPECT_EQ(ventarw::decode_host_date(0), DateTime{});
  EXPECT_EQ(ventarw::decode_host_date(ventarw::encode_host_date({4095, 12, 31, 23, 59, 59})),
            (DateTime{4095, 12, 31, 23, 59, 0}))
      << "seconds are dropped";
  // Month 13 and hour 24 would fit their bit fields, so the encoder has to validate the date
  // itself; it answers 0, the same value that stands for no date.
  for (const DateTime bad : {DateTime{2025, 2, 29}, DateTime{2024, 13, 1}, DateTime{0, 1, 1}, DateTime{2024, 1, 1, 24}})
    EXPECT_EQ(ventarw::encode_host_date(bad), 0u) << bad.year << "-" << bad.month << "-" << bad.day;
}

TEST(HostDate, IsoTexts) {
  struct Case {
    const char* text;
    bool date_time;
    std::optional<DateTime> value;
  };
  // The parsers take one fixed form: two-digit months, a "T" between date and time, seconds
  // present and nothing trailing. Unlike the encoding, a parsed time keeps its seconds.
  const Case cases[] = {
      {"2026-12-22", false, DateTime{2026, 12, 22}}, {"2024-02-29", false, DateTime{2024, 2, 29}},
      {"2025-02-29", false, std::nullopt},           {"2026-1-22", false, std::nullopt},
      {"2026-12-22 ", false, std::nullopt},          {"2026-12-22T14:05:09", true, DateTime{2026, 12, 22, 14, 5, 9}},
      {"2026-12-22T24:00:00", true, std::nullopt},   {"2026-12-22 14:05:09", true, std::nullopt},
      {"2026-12-22T14:05", true, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = c.date_time ? ventarw::parse_iso_date_time(c.text) : ventarw::parse_iso_date(c.text);
    EXPECT_EQ(parsed, c.value) << c.text;
  }
  EXPECT_EQ(ventarw::format_iso_date(ventarw::encode_host_date({1999, 3, 9})), "1999-03-09");
  EXPECT_EQ(ventarw::format_iso_date(0), "");
}

TEST(HostDate, WeekdaysAndMonthLengths) {
  // Days count from Sunday as 0, so Tuesday is 2 and Saturday 6.
  EXPECT_EQ(ventarw::day_of_week(2026, 12, 22), 2u) << "a Tuesday";
  EXPECT_EQ(ventarw::day_of_week(2000, 1, 1), 6u) << "a Saturday";
  // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by both and is one.
  EXPECT_EQ(ventarw::days_in_month(1900, 2), 28u);
  EXPECT_EQ(ventarw::days_in_month(2000, 2), 29u);
}

TEST(DatePicture, Tokens) {
  // The single-digit fields show whether a token pads, and hour 0 must read as 12 AM on the
  // 12-hour clock but as 0 or 00 on the other.
  const DateTime morning{2026, 3, 9, 0, 7, 4};
  const DateTime evening{2026, 12, 22, 14, 5, 0};
  struct Case {
    const char* picture;
    const DateTime& value;
    const char* text;
  };
  // Odd pictures have fixed results too: "yyy" gives a two-digit year, "ddddd" the full day name,
  // a doubled quote inside quotes one quote, and an unclosed quote runs to the end.
  const Case cases[] = {
      {"dddd, MMMM d, yyyy", evening, "Tuesday, December 22, 2026"},
      {"M/d/yyyy", morning, "3/9/2026"},
      {"MM/dd/yy", morning, "03/09/26"},
      {"ddd d MMM y", morning, "Mon 9 Mar 26"},
      {"h:mm tt", morning, "12:07 AM"},
      {"hh:mm:ss t", evening, "02:05:00 P"},
      {"H:m:s", morning, "0:7:4"},
      {"HH'h'mm", morning, "00h07"},
      {"'It''s' h 'o''clock'", evening, "It's 2 o'clock"},
      {"ddddd yyy", evening, "Tuesday 26"},
      {"'open", evening, "open"},
      {"[x]", evening, "[x]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ventarw::format_date_picture(c.picture, c.value), c.text) << c.picture;
}

using DateCalls = HostTest;

TEST_F(DateCalls, DecodeGivesTheFullYear) {
  // Starting from 1 proves that decoding writes the outputs; for date 0 it must write zeros, not
  // leave them alone.
  std::uint16_t year = 1, month = 1, day = 1;
  VNDATEDECODE(VNDATETIMENOW(), &year, &month, &day);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 22);
  VNDATEDECODE(0, &year, &month, &day);
  EXPECT_EQ(year + month + day, 0);
  // Null outputs are allowed; the call only has to return.
  VNDATEDECODE(VNDATETIMENOW(), nullptr, nullptr, nullptr);
}

TEST_F(DateCalls, FormatsWithTheConfiguredPictures) {
  char text[40];
  const std::uint32_t now = VNDATETIMENOW();
  EXPECT_STREQ(VNSYSLONGDATE(h(), now, text, 30), "Tuesday, December 22, 2026");
  EXPECT_STREQ(VNSYSSHORTDATE(h(), now, text, 30), "12/22/2026");
  EXPECT_STREQ(VNSYSTIME(h(), now, text, 25), "2:05 PM");
  // The size includes the terminating zero: 8 leaves room for the 7 letters of "Tuesday".
  EXPECT_STREQ(VNSYSLONGDATE(h(), now, text, 8), "Tuesday");
  EXPECT_STREQ(VNSYSTIME(h(), 0, text, 25), "") << "no date";
  // The formats are changed in the store while the host runs, and the next calls must already use
  // them.
  ventarw::Settings settings = store.load_settings();
  settings.short_date_format = "yyyy-MM-dd";
  settings.time_format = "HH:mm";
  store.save_settings(settings);
  EXPECT_STREQ(VNSYSSHORTDATE(h(), now, text, 30), "2026-12-22");
  EXPECT_STREQ(VNSYSTIME(h(), now, text, 25), "14:05");
}

TEST(Clock, FixedOrReal) {
  ventarw::Clock clock;
  EXPECT_FALSE(clock.is_fixed());
  // The real time is unknown to the test, so only its validity can be checked.
  EXPECT_TRUE(ventarw::is_valid(clock.now()));
  clock.fix({2026, 12, 22, 14, 5, 0});
  EXPECT_EQ(clock.now_encoded(), ventarw::encode_host_date({2026, 12, 22, 14, 5, 0}));
  clock.use_real_time();
  EXPECT_FALSE(clock.is_fixed());
}

}  // namespace
