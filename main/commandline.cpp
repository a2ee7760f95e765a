#include "commandline.h"

#include <string_view>

#include "version.h"

namespace {

constexpr const char* kUsage =
    "Использование: quillora [ПАПКА | ФАЙЛ]\n"
    "Просмотр JPEG-файлов (*.jpg). Без аргумента программа начинает с диска D:\\\n"
    "(домашней папки); с папкой показывает её, с файлом открывает его в окне\n"
    "просмотра. Путь можно дать и адресом file://.\n"
    "\n"
    "  -h, --help     показать эту справку\n"
    "  -v, --version  показать версию\n"
    "\n"
    "Диски: C: — корневая папка /, D: — домашняя, E: и дальше — карты памяти и\n"
    "USB-накопители из /media/ПОЛЬЗОВАТЕЛЬ/. Переменная QUILLORA_DRIVES задаёт\n"
    "таблицу дисков сама, например QUILLORA_DRIVES='D=/srv/photos;E=/media/usb'.\n";

bool isOption(const std::string& argument) { return argument.starts_with('-'); }

// An option as Qt reads it: two dashes count as one.
std::string_view optionName(std::string_view option) {
  return option.substr(option.starts_with("--") ? 1 : 0);
}

// Qt's options that take the next argument as their value.
bool takesValue(std::string_view option) {
  for (const std::string_view own :
       {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-display", "-style",
        "-stylesheet", "-session", "-geometry", "-title", "-name", "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle"})
    if (optionName(option) == own) return true;
  return false;
}

}  // namespace

std::optional<int> AnswerAtOnce(const std::vector<std::string>& arguments, std::ostream& out) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      out << kUsage;
      return 0;
    }
    if (argument == "--version" || argument == "-v") {
      out << QUILLORA_PRODUCT " " QUILLORA_VERSION "\n";
      return 0;
    }
  }
  return std::nullopt;
}

EarlyArguments ReadEarlyArguments(const std::vector<std::string>& arguments) {
  EarlyArguments early;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!isOption(argument)) {
      if (!early.Path) early.Path = argument;
      continue;
    }
    if (!takesValue(argument) || i + 1 == arguments.size()) continue;
    const std::string& value = arguments[++i];
    if (optionName(argument) == "-platform") early.Platform = value;
    if (optionName(argument) == "-display") early.Display = value;
  }
  return early;
}

StartArguments ReadStartArguments(const std::vector<std::string>& arguments, std::ostream& err) {
  for (const std::string& argument : arguments) {
    if (isOption(argument)) {
      err << "quillora: неизвестный параметр «" << argument << "»\n"
          << "Справка: quillora --help\n";
      return {.Exit = 2, .Path = std::nullopt};
    }
  }
  StartArguments start;
  for (const std::string& argument : arguments) {
    if (!start.Path)
      start.Path = argument;
    else
      err << "quillora: «" << argument
          << "» не открыт: программа показывает одну папку за раз, открыт «" << *start.Path
          << "»\n";
  }
  return start;
}
