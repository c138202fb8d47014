// `ventarw help [TOPIC]`: with no topic the program's help, with the words of
// a command the help that command's --help prints, and with "scripts" the
// reference of the script language, through $PAGER when a person reads it.
#include "emulator/cli/help_command.h"

#include "emulator/cli/cli.h"
#include "emulator/cli/scripts_reference.h"
#include "emulator/core/shown_text.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace ventarw::cli {

namespace {

constexpr const char* kScriptsTopic = "scripts";

const CLI::App* child_named(const CLI::App& parent, const std::string& name) {
  for (const CLI::App* sub : parent.get_subcommands([](const CLI::App*) { return true; }))
    if (sub->get_name() == name) return sub;
  return nullptr;
}

// Every topic, as it is typed after `ventarw help`, in the order --help lists
// the commands.
void list_topics(const CLI::App& app, const std::string& prefix, std::string& out) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    out += ", " + prefix + sub->get_name();
    list_topics(*sub, prefix + sub->get_name() + " ", out);
  }
}

// A person at a terminal reads the reference in their pager; anything else
// gets the text as it is.
void print_reference() {
  const char* pager = std::getenv("PAGER");
  if (pager != nullptr && *pager != '\0' && isatty(STDOUT_FILENO)) {
    std::cout.flush();
    if (std::FILE* pipe = popen(pager, "w")) {
      // A pager quit before the end closes the pipe: that ends the reading, not ventarw.
      const auto previous = std::signal(SIGPIPE, SIG_IGN);
      std::fwrite(kScriptsReference.data(), 1, kScriptsReference.size(), pipe);
      pclose(pipe);
      std::signal(SIGPIPE, previous);
      return;
    }
  }
  std::cout << kScriptsReference;
}

}  // namespace

void define_help(CLI::App& app, Options& o) {
  app.add_option("TOPIC", o.help_topic, "a command (run, users import, ...), or scripts: the script language");
  o.program = app.get_parent();
}

int show_help(const Options& o) {
  const CLI::App& program = *o.program;
  if (o.help_topic.empty()) {
    // program.help() would give this command's help: help is the command being run.
    std::cout << program.get_formatter()->make_help(&program, program.get_name(), CLI::AppFormatMode::Normal);
    return 0;
  }
  if (o.help_topic.size() == 1 && o.help_topic[0] == kScriptsTopic) {
    print_reference();
    return 0;
  }
  // The usage line names the command as it is typed: "ventarw users import".
  const CLI::App* command = &program;
  std::string path;
  for (const std::string& word : o.help_topic) {
    path = path.empty() ? command->get_name() : path + " " + command->get_name();
    command = child_named(*command, word);
    if (command == nullptr) {
      std::string typed, topics;
      for (const std::string& each : o.help_topic) typed += (typed.empty() ? "" : " ") + each;
      list_topics(program, "", topics);
      std::cerr << "ventarw: error: no help on \"" << escaped(typed) << "\"; the topics are " << topics.substr(2)
                << ", " << kScriptsTopic << '\n';
      return kExitUsage;
    }
  }
  std::cout << command->help(path);
  return 0;
}

}  // namespace ventarw::cli
