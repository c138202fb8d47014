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
  double host_calls = 0;
  double list_reads = 0;
};

struct HeapPeak {
  std::string part;  // "process" or "dialog"
  std::string workload;
  std::uint64_t peak = 0;
  std::uint64_t allocations = 0;
};

struct Results {
  std::map<std::string, Timing> timings;       // by case name, "process/engine/mix/100"
  std::map<std::string, double> instructions;  // by case name
  std::vector<HeapPeak> heap;
  std::vector<std::pair<std::string, std::string>> machine;  // in file order

  const Timing* timing(const std::string& name) const;
  std::optional<double> instructions_of(const std::string& name) const;
  std::string machine_value(const std::string& key) const;
};

// Files that are missing leave their part empty; malformed ones throw.
Results load_results(const std::string& benchmark_json, const std::string& callgrind_tsv,
                     const std::string& memory_tsv, const std::string& machine_txt);

double median(std::vector<double> values);
