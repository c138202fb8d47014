// posix_spawn with the child's standard streams on files in a scratch folder,
// so that a large output can never block the child on a full pipe.
#include "tests/integration/spawn.h"

#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Puts the child's input into a file, queues its redirections and folder change, spawns it with
// the parent's environment, and reads its output files back only once it has ended.
extern char** environ;

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, const std::string& input) {
  TempFolder streams;
  const std::string in = streams.write("stdin", input);
  const std::string out = streams.native("stdout");
  const std::string err = streams.native("stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the child in the order added, before the program is loaded, so a relative
  // program path is looked up from this folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_text, which must stay unchanged until the spawn.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Outcome outcome;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The error comes back as the return value; with no child to wait for, exit_code stays -1.
  if (spawned != 0) {
    outcome.err = "cannot start " + program;
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that exits with 3 gives 3; one killed by a signal keeps the -1.
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.out = read_bytes(out);
  outcome.err = read_bytes(err);
  return outcome;
}
