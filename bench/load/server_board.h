// A board of its own on a PostgreSQL server for one load run: a fresh schema
// that the address's search path names, dropped afterwards, and the server's
// own check of the board's tables and indexes after the run.
#pragma once

#include <filesystem>
#include <string>

namespace ventarw::web::load {

// The server's address: `given` itself when it is a postgresql:// or
// postgres:// address, else the first line of the file it names (the test
// command's throw-away server writes its address to a file).
std::string server_address(const std::filesystem::path& given);

class ServerBoard {
 public:
  // Makes a schema named after `prefix`, this process and a count.
  ServerBoard(const std::string& server, const std::string& prefix);
  // Drops the schema unless kept.
  ~ServerBoard();
  ServerBoard(const ServerBoard&) = delete;
  ServerBoard& operator=(const ServerBoard&) = delete;

  // The server's address with the schema as its search path: the --db of
  // every node of the board.
  const std::string& address() const { return address_; }
  const std::string& schema() const { return schema_; }
  void keep() { kept_ = true; }

 private:
  std::string server_;
  std::string schema_;
  std::string address_;
  bool kept_ = false;
};

// amcheck over the tables and indexes of the address's schema (every heap
// tuple readable, every index entry in order and every row in its indexes):
// "ok", or what it found.
std::string server_check(const std::string& address);

}  // namespace ventarw::web::load
