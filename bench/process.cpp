/*
 * Starts a program with posix_spawnp, reads its peak memory from /proc and ends it. The pid ties
 * these together: the constructor sets it, peakMb needs the process still alive, and end() puts it
 * back to -1, so that a second end(), as from the destructor, does nothing.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
             const std::string& log) {
  // Settings go in first, and an inherited variable only if its name is not there yet. The test
  // for '=' keeps a setting FOOBAR=2 from hiding an inherited FOO=1.
  std::vector<std::string> env = settings;
  const auto isSet = [&](const char* variable) {
    const char* equals = std::strchr(variable, '=');
    const std::size_t length = equals ? std::size_t(equals - variable) : std::strlen(variable);
    return std::any_of(env.begin(), env.end(), [&](const std::string& e) {
      return e.size() > length && e.compare(0, length, variable, length) == 0 && e[length] == '=';
    });
  };
  for (char** e = environ; *e; ++e)
    if (!isSet(*e)) env.emplace_back(*e);
  std::vector<char*> envp, args;
  // Pointers are taken once env is complete, as its growth could move the strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (std::string& a : argvCopy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // After the open, so that standard error shares the log with standard output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  started_ = Clock::now();
  const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(failed));
  }
}

double Child::peakMb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  // The kernel's kB are 1024 bytes: 100000 kB gives 102.4 MB.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024 / 1e6;
  throw std::runtime_error("no peak memory for process " + std::to_string(pid_));
}

void Child::end() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  int status;
  // 0 means it still runs. A successful wait also reaps the process, so no zombie is left.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}
