// The slot watch, and the watcher this program exports for the file layer of
// every module it loads (platform/dos_watch.h): an event counts only on the
// host thread while an entry point of a slot runs, and goes to that slot.
#include "emulator/core/slot_watch.h"

#include "emulator/core/host.h"
#include "platform/dos_path.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#define VENTARW_WATCHER_EXPORT __declspec(dllexport)
#else
#define VENTARW_WATCHER_EXPORT __attribute__((visibility("default")))
#endif

namespace ventarw {

namespace {

// The counter of numbered answers files is read before it exists and
// written apart from the answers: neither is an answers file.
constexpr std::string_view kCounterName = "recnum.dat";

// Tokens of files opened for writing, unique in the process (0 is none).
std::uint32_t g_last_token = 0;

std::string_view last_name(std::string_view dos_name) {
  const std::size_t cut = dos_name.find_last_of("\\/:");
  return cut == std::string_view::npos ? dos_name : dos_name.substr(cut + 1);
}

bool is_counter(std::string_view dos_name) { return dos_same_name(last_name(dos_name), kCounterName); }

std::string_view folder_of(std::string_view dos_name) {
  const std::size_t cut = dos_name.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string_view() : dos_name.substr(0, cut);
}

// The system's reason in the form of the other messages: lower case first.
std::string reason_of(int error) {
  if (error == 0) return {};
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || !(text[1] >= 'A' && text[1] <= 'Z')))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Where a DOS name leads on this machine and why it did not open there.
void locate(Report& report, int error) {
  const std::string native = dos_native_path(report.name.c_str());
  report.path = native == report.name ? std::string() : native;  // Windows reads DOS names itself
  if (report.name.empty())
    report.detail = "the name is empty";
  else if (dos_device(report.name) != DosDevice::None)
    report.detail = "a device name, which opens no file";
  else if (native.empty())
    report.detail = "its drive is not mapped (--drive)";
  else
    report.detail = reason_of(error);
}

// Which file a failed open was, by the entry point and by what it opened
// before. Columns: entry point, for writing, the first read of the entry
// point, report (Done: not reported).
struct FileRole {
  SlotWatch::Phase phase;
  bool writing;
  bool first;
  ReportKind kind;
};
constexpr FileRole kFileRoles[] = {
    // clang-format off
    {SlotWatch::Phase::Process, false, true,  ReportKind::DialogScriptUnopened},
    {SlotWatch::Phase::Process, false, false, ReportKind::ListFileUnopened},
    {SlotWatch::Phase::Dialog,  false, true,  ReportKind::ResultScriptUnopened},
    {SlotWatch::Phase::Dialog,  false, false, ReportKind::ListFileUnopened},
    {SlotWatch::Phase::Dialog,  true,  false, ReportKind::AnswersFileUnopened},
    // clang-format on
};

const FileRole* role_of(SlotWatch::Phase phase, bool writing, bool first) {
  for (const FileRole& role : kFileRoles)
    if (role.phase == phase && role.writing == writing && (writing || role.first == first)) return &role;
  return nullptr;
}

}  // namespace

void SlotWatch::start_module(bool chained) {
  chained_ = chained;
  args_told_ = false;
}

void SlotWatch::begin(Phase phase, const std::string& argline) {
  phase_ = phase;
  argline_ = &argline;
  read_seen_ = false;
  counter_failure_.clear();
  if (phase != Phase::Dialog) return;
  wrote_ = false;
  files_.clear();
  counter_folder_.clear();
}

std::vector<SlotWatch::AnswersFile> SlotWatch::answers_files() const {
  std::vector<AnswersFile> kept;
  for (const AnswersFile& file : files_)
    if (file.written || file.numbered) kept.push_back(file);
  return kept;
}

void SlotWatch::file_unopened(const char* dos_name, bool writing, int error) {
  const bool first = !writing && !read_seen_;
  if (!writing) read_seen_ = true;
  const std::string name = dos_name != nullptr ? dos_name : "";
  // A counter that is not there yet starts at 1; one that cannot be
  // written is the module's own silent case, not an answers file, but the
  // host keeps no change that leaves it behind its numbered file.
  if (is_counter(name)) {
    if (writing && phase_ == Phase::Dialog && counter_failure_.empty())
      counter_failure_ = "the counter " + name + " cannot be rewritten" + (error != 0 ? ": " + reason_of(error) : "");
    return;
  }
  const FileRole* role = role_of(phase_, writing, first);
  if (role == nullptr) return;
  Report r;
  r.kind = role->kind;
  // An empty name is the argument line's, not a file's, mistake.
  if (name.empty() && role->kind == ReportKind::DialogScriptUnopened) r.kind = ReportKind::DialogScriptUnnamed;
  if (name.empty() && role->kind == ReportKind::ResultScriptUnopened) r.kind = ReportKind::ResultScriptUnnamed;
  if (name.empty() && r.kind != role->kind) {
    r.name = argline_ != nullptr ? *argline_ : std::string();
  } else {
    r.name = name;
    locate(r, error);
  }
  report(std::move(r));
}

std::uint32_t SlotWatch::file_event(const DosWatchEvent& event) {
  if (phase_ == Phase::Quiet) return 0;
  switch (event.kind) {
    case kDosOpenedForReading:
      read_seen_ = true;
      if (phase_ == Phase::Dialog && event.dos_name != nullptr && is_counter(event.dos_name))
        counter_folder_ = folder_of(event.dos_name);
      return 0;
    case kDosReadingFailed:
    case kDosWritingFailed:
      if (phase_ == Phase::Dialog && event.dos_name != nullptr && is_counter(event.dos_name))
        counter_folder_ = folder_of(event.dos_name);
      file_unopened(event.dos_name, event.kind == kDosWritingFailed, event.error);
      return 0;
    case kDosOpenedForWriting: {
      if (phase_ != Phase::Dialog || event.dos_name == nullptr) return 0;
      const bool counter = is_counter(event.dos_name);
      // A counter left behind matters once its numbered file is made: the
      // next caller would be given the same number.
      if (!counter && !counter_failure_.empty() && change_failure_.empty()) change_failure_ = counter_failure_;
      if (++g_last_token == 0) ++g_last_token;
      open_.push_back(Written{g_last_token, event.dos_name, counter});
      if (counter) {
        counter_folder_ = folder_of(event.dos_name);
        return g_last_token;
      }
      const bool numbered = !counter_folder_.empty() && dos_same_name(folder_of(event.dos_name), counter_folder_);
      if (numbered) counter_folder_.clear();
      const auto same = std::find_if(files_.begin(), files_.end(), [&](const AnswersFile& file) {
        return dos_same_name(file.dos_name, event.dos_name);
      });
      if (same == files_.end())
        files_.push_back(AnswersFile{event.dos_name, numbered, false});
      else
        same->numbered = same->numbered || numbered;
      return g_last_token;
    }
    case kDosClosedWriting:
      for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->token != event.token) continue;
        if (it->counter) {
          if (event.failed != 0 && counter_failure_.empty())
            counter_failure_ = "the counter " + it->name + " was not rewritten";
          open_.erase(it);
          break;
        }
        if (event.bytes > 0) {
          wrote_ = true;
          for (AnswersFile& file : files_)
            if (dos_same_name(file.dos_name, it->name)) file.written = true;
        }
        if (event.failed != 0 && change_failure_.empty())
          change_failure_ = "the answers file " + it->name + " was not written whole";
        // A file whose write failed is told as that; one written whole, as
        // where the answers went.
        if (event.failed != 0 || event.bytes > 0) {
          Report r;
          r.kind = event.failed != 0 ? ReportKind::AnswersFileUnwritten : ReportKind::AnswersWritten;
          r.name = it->name;
          locate(r, 0);
          report(std::move(r));
        }
        open_.erase(it);
        break;
      }
      return 0;
    default:
      return 0;
  }
}

void SlotWatch::args_read(const std::string& argline, std::uint16_t capacity) {
  if (capacity == 0 || argline.size() < capacity || args_told_) return;
  args_told_ = true;
  Report r;
  r.kind = chained_ ? ReportKind::ChainedArgLineCut : ReportKind::ArgLineCut;
  r.name = argline;
  r.kept = capacity - 1u;
  report(std::move(r));
}

void SlotWatch::record_changed() {
  if (phase_ == Phase::Dialog) wrote_ = true;
}

void SlotWatch::corvex_refused(const char* command, const std::string& reason) {
  Report r;
  r.kind = ReportKind::CorvexRefused;
  r.name = command != nullptr ? command : "";
  r.detail = reason;
  report(std::move(r));
}

void SlotWatch::report(Report report) {
  for (const Report& told : reports_)
    if (told.kind == report.kind && told.name == report.name) return;
  reports_.push_back(std::move(report));
}

std::vector<Report> SlotWatch::take_reports() {
  std::vector<Report> taken = std::move(reports_);
  reports_.clear();
  return taken;
}

}  // namespace ventarw

extern "C" VENTARW_WATCHER_EXPORT std::uint32_t ventarw_dos_watch(const DosWatchEvent* event) {
  // A record of an older layout has the first fields only; one shorter
  // still is not read.
  if (event == nullptr || event->size < kDosWatchEventFirstSize) return 0;
  ventarw::Host* host = ventarw::Host::active();
  if (host == nullptr || !host->on_host_thread()) return 0;
  if (event->kind == kDosWillChange) {
    if (event->size < sizeof(DosWatchEvent)) return 0;
    return host->file_will_change(event->dos_name, event->change) ? 0 : 1;
  }
  ventarw::Slot* slot = host->current_slot();
  if (slot == nullptr) return 0;
  const std::uint32_t answer = slot->watch.file_event(*event);
  std::string failure = slot->watch.take_change_failure();
  if (!failure.empty()) host->file_change_failed(failure);
  return answer;
}
