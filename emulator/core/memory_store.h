// A store held in memory: for tests and for runs that keep nothing.
#pragma once

#include "emulator/core/store.h"

#include <map>

namespace ventarw {

class MemoryStore : public Store {
 public:
  std::optional<UserRecord> find_user(std::uint32_t id) const override;
  std::vector<std::uint32_t> user_ids() const override;
  void save_user(const UserRecord& record) override;
  Settings load_settings() const override { return settings_; }
  void save_settings(const Settings& settings) override;
  void save_answer_set(const AnswerSet& set) override;
  std::vector<AnswerSet> answer_sets(std::optional<std::uint32_t> user = {}) const override;
  std::size_t delete_answer_sets(std::uint32_t user) override;

 private:
  std::map<std::uint32_t, UserRecord> users_;
  Settings settings_;
  std::vector<AnswerSet> answer_sets_;
};

}  // namespace ventarw
