// How an answer set lies in the answer_sets table, the same in both engines:
// one row per set, its controls and answers files as JSON texts (UTF-8),
// so that a dialog of any shape is one row written with the call's records.
#pragma once

#include "emulator/core/answer_set.h"

#include <string>
#include <string_view>
#include <vector>

namespace ventarw::store {

// Parameters ($n, read by SQLite as by PostgreSQL): run, page,
// questionnaire, dialog script, user id, answered, line, controls, files.
inline constexpr const char* kInsertAnswerSetSql =
    "INSERT INTO answer_sets (run, page, questionnaire, dialog_script, user_id, answered, line, controls, files) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";
// Columns in the order of AnswerSet's members, oldest first.
inline constexpr const char* kAnswerSetsSql =
    "SELECT id, run, page, questionnaire, dialog_script, user_id, answered, line, controls, files FROM answer_sets "
    "ORDER BY id";
// Parameter: user id.
inline constexpr const char* kUserAnswerSetsSql =
    "SELECT id, run, page, questionnaire, dialog_script, user_id, answered, line, controls, files FROM answer_sets "
    "WHERE user_id = $1 ORDER BY id";
inline constexpr const char* kDeleteAnswerSetsSql = "DELETE FROM answer_sets WHERE user_id = $1";

std::string controls_json(const std::vector<AnswerControl>& controls);
std::string files_json(const std::vector<AnswerFile>& files);
// What a row holds; a text that is no such JSON (a row edited by hand) is a StoreError.
std::vector<AnswerControl> controls_from_json(std::string_view json);
std::vector<AnswerFile> files_from_json(std::string_view json);

}  // namespace ventarw::store
