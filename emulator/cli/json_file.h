// Reading a JSON document from a file, with one clear message for a file that
// cannot be read or does not parse, and the shared rule that one object
// stands for an array of one.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ventarw::cli {

// Objects keep their keys in file order, so answers apply in the order given.
using Json = nlohmann::ordered_json;

Json read_json_file(const std::string& path);

// The objects of an array, or the one object given; `what` names the items
// in messages ("user records").
std::vector<Json> objects_of(const Json& document, const std::string& path, const char* what);

// A readable name of a JSON value's type, for messages ("a string").
std::string json_type_name(const Json& value);

}  // namespace ventarw::cli
