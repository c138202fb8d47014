// What one benchmark run measured, read back from its files: Google
// Benchmark's JSON, callgrind's instruction counts, the peak heap lines and
// the machine's description.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Timing {
  std::vector<double> ns;  // wall clock of one call, per round (repetition index)
  double lines = 0;
  double bytes_read = 0;
  double answer_bytes = 0;
  double answer_writes = 0;  // write() calls of one Dialog call (engine and floors with EL's flushes alike)
  double host_calls = 0;
  double list_reads = 0;
};

struct HeapPeak {
  std::string part;  // "process" or "dialog"
  std::string workload;
  std::uint64_t peak = 0;
  std::uint64_t allocations = 0;
};

// One stage of bench_host: questionnaires or static visits at one concurrency.
struct HostStage {
  std::string what;         // "questionnaire" or "static"
  std::string connections;  // "fresh" (one per request) or "kept" (kept alive)
  unsigned concurrency = 0;
  double done = 0, failed = 0, wall = 0;
  double p50_ms = 0, p99_ms = 0, part_p50_ms = 0, part_p99_ms = 0;
};

struct HostMemory {
  std::string state;  // "idle", "one", "many"
  double slots = 0, rss_kib = 0, hwm_kib = 0;
};

struct HostResults {
  std::vector<HostStage> stages;
  std::vector<HostMemory> memory;
  std::map<std::string, std::pair<std::string, double>> pages;  // "dialog"/"static": path, bytes
  std::map<std::string, std::string> records;                   // "fresh 16": "written found all"
  std::map<std::string, double> host_cpu;                       // "fresh 16": the host thread's seconds in that stage
  std::vector<double> bounds;                                   // questionnaires, static visits, seconds
  std::vector<double> slots;                                    // wanted, opened, refused status, seconds, limit
  std::vector<std::string> problems;
  // Lines of one name and one figure; any of them may be missing. Read by the
  // goals table and the host's section:
  //   slots_host_per_slot_kib   resident KiB per open slot, the connection lists' bytes taken out
  //   slots_lists_per_slot_kib  KiB per open slot of the module's connection lists at the same count
  //   slots_measured_at         the slot count those two were measured at
  //   list_record_bytes         bytes of one record in a connection list, as allocated
  //   slots_10000_host_mib      resident MiB of the host with 10,000 slots open, without the lists
  //   open_close_ms_10          ms to open and close one session with 10 slots open (median)
  //   open_close_ms_1000        the same with 1,000 slots open
  //   open_close_ms_10000       the same with 10,000 slots open
  //   close_all_seconds         stopping the server with every slot open
  std::map<std::string, double> figures;
  // "openclose RUN N open_ms close_ms": RUN "real" or "quiet", at N slots.
  std::vector<std::pair<std::string, std::vector<double>>> open_close;
  // "lists N lists_bytes grown_bytes": the lists reckoned, the server's growth.
  std::vector<std::vector<double>> lists;
  std::optional<double> figure(const std::string& key) const;
  const HostStage* stage(const std::string& what, const std::string& connections, unsigned concurrency) const;
};

// Bytes a terminal received for the keys of one case ("typing", "list"),
// by program ("ventarw", "dialog").
struct KeyBytes {
  std::string what, program;
  double keys = 0, bytes = 0;
};

struct Results {
  std::map<std::string, Timing> timings;       // by case name, "process/engine/mix/100"
  std::map<std::string, double> instructions;  // by case name
  std::vector<HeapPeak> heap;
  std::vector<std::pair<std::string, std::string>> machine;  // in file order
  HostResults host;
  std::vector<KeyBytes> keys;
  // bench_door_start's lines: door_ms, door_p90_ms, floor_ms, floor_p90_ms, runs.
  std::map<std::string, double> door;

  const Timing* timing(const std::string& name) const;
  std::optional<double> instructions_of(const std::string& name) const;
  std::string machine_value(const std::string& key) const;
};

// Files that are missing leave their part empty; malformed ones throw.
Results load_results(const std::string& benchmark_json, const std::string& callgrind_tsv, const std::string& memory_tsv,
                     const std::string& machine_txt, const std::string& host_tsv, const std::string& keys_tsv = "",
                     const std::string& door_tsv = "");

double median(std::vector<double> values);
