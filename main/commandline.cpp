#include "commandline.h"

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
