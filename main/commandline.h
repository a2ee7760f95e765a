// The command line, quillora [PATH]: the answers that end the program at once, and the
// one path it starts on. Arguments are bytes as the host has them, the program's name
// left out.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// --help (-h) and --version (-v), anywhere among the arguments: the usage or the version
// goes to out and the status to end with, 0, is returned. They need no display, so they
// are read before the application object connects to one.
std::optional<int> AnswerAtOnce(const std::vector<std::string>& arguments, std::ostream& out);

// The arguments as the program gets them, before Qt takes its own options out: a cheap
// reading, for work begun before the application object exists, which a wrong reading
// only wastes.
struct EarlyArguments {
  std::optional<std::string> Path;      // the first that is neither an option nor its value
  std::optional<std::string> Platform;  // the value of Qt's -platform
  std::optional<std::string> Display;   // the value of Qt's -display
};
EarlyArguments ReadEarlyArguments(const std::vector<std::string>& arguments);

struct StartArguments {
  std::optional<int> Exit;          // the status to end with at once
  std::optional<std::string> Path;  // the folder or file to start on
};

// The arguments Qt left once it took its own options out (-platform, -style, ...): an
// unknown option is named on err and ends the program with 2, before any window; of the
// paths, the first is the one to start on and each further one is named on err as not
// opened (the program shows one folder at a time).
StartArguments ReadStartArguments(const std::vector<std::string>& arguments, std::ostream& err);
