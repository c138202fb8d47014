// Each metric's name, type and help come from one table; the values are read
// from the counters as the page is written.
#include "emulator/web/metrics_page.h"

#include <cstdio>
#include <functional>

namespace ventarw::web {

namespace {

std::string number(double value) {
  char text[32];
  // Nine significant digits, without trailing zeros: 0.250 prints as 0.25, and 12345678901 as
  // 1.23456789e+10. The longest such text fits the 32 bytes.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Name and help go out as they stand, so a help text must hold no line break or backslash, which
// the format would want escaped.
void header(std::string& out, const char* name, const char* type, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void histogram(std::string& out, const char* name, const char* help, const TimeHistogram& h) {
  header(out, name, "histogram", help);
  // Taken once, so that the bucket lines and the count below all add up from the same numbers.
  const auto buckets = h.buckets();
  std::uint64_t below = 0;
  for (std::size_t i = 0; i < TimeHistogram::kBounds.size(); ++i) {
    // The format wants cumulative buckets, each counting all times up to its bound. Stored counts
    // of 2, 3 and a final 1 come out as 2, 5 and, under +Inf, 6.
    below += buckets[i];
    out +=
        std::string(name) + "_bucket{le=\"" + number(TimeHistogram::kBounds[i]) + "\"} " + std::to_string(below) + "\n";
  }
  // +Inf from the buckets themselves, so that it is never below the last bound's count.
  below += buckets.back();
  out += std::string(name) + "_bucket{le=\"+Inf\"} " + std::to_string(below) + "\n";
  out += std::string(name) + "_sum " + number(static_cast<double>(h.sum_nanoseconds()) / 1e9) + "\n";
  // The format has the count equal the +Inf bucket, so the same total is written again.
  out += std::string(name) + "_count " + std::to_string(below) + "\n";
}

// Columns: metric name, label (empty: none), help, the counter.
struct CounterRow {
  const char* name;
  const char* label;
  const char* help;
  // A pointer to member, so the table can be constant; metrics_text applies it to the counters it
  // is given.
  std::atomic<std::uint64_t> ServeCounters::*counter;
};
// Rows that share a name must stay next to each other, with the help on the first: only a change
// of name writes a header, so later rows leave theirs empty.
constexpr CounterRow kCounters[] = {
    {"ventarw_questionnaires_total", "outcome=\"completed\"", "Questionnaires ended, by how they ended.",
     &ServeCounters::completed},
    {"ventarw_questionnaires_total", "outcome=\"cancelled\"", "", &ServeCounters::cancelled},
    {"ventarw_questionnaires_total", "outcome=\"not_completed\"", "", &ServeCounters::not_completed},
    {"ventarw_answer_sets_written_total", "", "Answer sets kept (dialogs closed with OK).",
     &ServeCounters::answer_sets},
    {"ventarw_sign_in_failures_total", "", "Sign-ins refused for a wrong user id or password.",
     &ServeCounters::sign_in_failures},
    {"ventarw_sign_in_lockouts_total", "", "Sign-ins refused because the user or the address failed too often.",
     &ServeCounters::lockouts},
    {"ventarw_refusals_total", "cause=\"caps\"", "Callers or requests turned away, by cause.",
     &ServeCounters::refused_caps},
    {"ventarw_refusals_total", "cause=\"budgets\"", "", &ServeCounters::refused_budget},
    {"ventarw_refusals_total", "cause=\"timeouts\"", "", &ServeCounters::refused_timeout},
};

}  // namespace

std::string metrics_text(const ServeCounters& counters, const CallersByLine& callers,
                         std::chrono::steady_clock::duration running) {
  std::string out;
  header(out, "ventarw_callers", "gauge", "Callers present, by the line they came on.");
  // In the order of CallersByLine and as long: the loop below indexes this by the position in
  // `callers`.
  static constexpr const char* kLines[] = {"web", "ssh", "telnet"};
  for (std::size_t i = 0; i < callers.size(); ++i)
    out += std::string("ventarw_callers{line=\"") + kLines[i] + "\"} " + std::to_string(callers[i]) + "\n";
  // Matches no row's name, so the first row gets its header.
  const char* last = "";
  for (const CounterRow& row : kCounters) {
    // The string_view compares characters; two plain pointers would compare addresses.
    if (std::string_view(last) != row.name) header(out, row.name, "counter", row.help);
    last = row.name;
    const std::string labels = *row.label != '\0' ? std::string("{") + row.label + "}" : "";
    // Each counter is loaded on its own, so the page is no single snapshot of them all.
    out += std::string(row.name) + labels + " " + std::to_string((counters.*row.counter).load()) + "\n";
  }
  header(out, "ventarw_host_thread_busy_seconds_total", "counter",
         "Time the host thread spent running work; its rate is the thread's busy share.");
  out += "ventarw_host_thread_busy_seconds_total " +
         number(static_cast<double>(counters.host_busy_nanoseconds.load()) / 1e9) + "\n";
  header(out, "ventarw_uptime_seconds", "gauge", "Time since the server started.");
  // Counting in double keeps the fraction: 1500 ms prints as 1.5.
  out += "ventarw_uptime_seconds " + number(std::chrono::duration<double>(running).count()) + "\n";
  histogram(out, "ventarw_questionnaire_seconds", "Time from a caller's arrival in a slot to its questionnaire's end.",
            counters.questionnaire_time);
  histogram(out, "ventarw_database_commit_seconds", "Time each change of the database took to commit.",
            counters.commit_time);
  return out;
}

}  // namespace ventarw::web
