// One row per case, ours and dialog's side by side from the same run, with
// their ratio; a case either program lacks shows a dash.
#include "keys_page.h"

#include <cstdio>
#include <string>

namespace {

// The cases. Columns: case in the results, what it is on the page.
struct KeyCase {
  // Compared letter for letter with the case name in the results; a mismatch shows up as a row of
  // dashes, not as an error.
  const char* what;
  const char* shown;
};
// Sets which rows appear and in what order. A case in the results that is not listed here is left
// off the page.
constexpr KeyCase kKeyCases[] = {
    {"typing", "typing 40 characters into a one-line box"},
    {"list", "Down through a list of 50 entries, 12 rows high"},
};

// Returns the first match, or null when that program has no such case. The pointer refers into
// r.keys.
const KeyBytes* find(const Results& r, const std::string& what, const std::string& program) {
  for (const KeyBytes& k : r.keys)
    if (k.what == what && k.program == program) return &k;
  return nullptr;
}

std::string per_key(const KeyBytes* k) {
  // Also guards the division: a case without any keys has no average.
  if (k == nullptr || k->keys <= 0) return "–";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", k->bytes / k->keys);
  return text;
}

}  // namespace

void keys_section(std::ostream& out, const Results& r) {
  // Leaves out the heading as well when no keys were measured.
  if (r.keys.empty()) return;
  out << "## Bytes per key on a terminal line\n\n"
         "What a caller's terminal receives for each key, at 80 x 24 in colour: `bench_keys` drives the terminal\n"
         "view over a dialog of a one-line box and a list of 50 entries and counts the bytes it gives the line\n"
         "for each key (what SSH or telnet carries, their own framing aside), and runs Debian's `dialog` on a\n"
         "pseudo-terminal of the same size (`--inputbox`, and `--menu` of 50 entries 12 rows high) and counts\n"
         "what it writes there after each key until the screen has been quiet for 200 ms. The view sends only\n"
         "the runs of cells that changed, the cursor moved the shortest way, in the colours the terminal was\n"
         "left in.\n\n"
         "| keys | ventarw, bytes per key | dialog, bytes per key | ventarw / dialog |\n"
         "|---|---:|---:|---:|\n";
  for (const KeyCase& c : kKeyCases) {
    const KeyBytes* ours = find(r, c.what, "ventarw");
    const KeyBytes* theirs = find(r, c.what, "dialog");
    std::string ratio = "–";
    // Stricter than per_key, because dialog's bytes per key are the divisor here: zero bytes would
    // print as 0.0 in its own column but leave the ratio a dash.
    if (ours != nullptr && theirs != nullptr && ours->keys > 0 && theirs->keys > 0 && theirs->bytes > 0) {
      char text[32];
      // Divides the averages and not the totals, so the two programs may have been sent different
      // numbers of keys: 100 bytes over 20 keys against 400 over 40 is 5 / 10, shown as 0.50.
      std::snprintf(text, sizeof text, "%.2f", (ours->bytes / ours->keys) / (theirs->bytes / theirs->keys));
      ratio = text;
    }
    out << "| " << c.shown << " | " << per_key(ours) << " | " << per_key(theirs) << " | " << ratio << " |\n";
  }
  out << "\n";
}
