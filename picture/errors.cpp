#include "errors.h"

#include <cerrno>
#include <system_error>

namespace picture {

namespace {

// Why a file could not be opened or read, for the errors met in practice; others with the
// system's own words.
std::string reason(int error) {
  switch (error) {
    case ENOENT:
      return "файл не найден";
    case EACCES:
    case EPERM:
      return "нет доступа";
    case ENAMETOOLONG:
      return "слишком длинный путь";
    case ELOOP:
      return "слишком много символических ссылок";
    case ENOTDIR:
      return "часть пути не является папкой";
    case ENXIO:
      return "нет такого устройства или адреса";
    case EIO:
      return "ошибка ввода-вывода";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENOMEM:
      return "не хватает памяти";
    default:
      return "системная ошибка " + std::to_string(error) + " (" +
             std::generic_category().message(error) + ")";
  }
}

}  // namespace

std::string faultText(Fault fault, const std::string& name, const std::string& detail, int error) {
  switch (fault) {
    case Fault::Open:
      return "Не удалось открыть файл " + name + ": " + reason(error);
    case Fault::NotRegularFile:
      return "Не удалось открыть файл " + name + ": это не обычный файл";
    case Fault::NoSuchDrive:
      return "Не удалось открыть файл " + name + ": нет такого диска";
    case Fault::UnknownExtension:
      if (detail.empty()) return "Не удалось загрузить файл " + name + ": у имени нет расширения";
      return "Не удалось загрузить файл " + name + ": неизвестное расширение «" + detail + "»";
    case Fault::FileTooLarge:
      return "Файл " + name + " слишком большой: больше " + detail + " МБ";
    case Fault::GrewTooLarge:
      return "Файл " + name + " слишком большой: пока он читался, он вырос больше " + detail +
             " МБ";
    case Fault::TooManyPixels:
      return "Изображение в файле " + name + " слишком большое: " + detail + " точек";
    case Fault::TooMuchMemory:
      return "Изображение в файле " + name + " слишком большое: для него нужно " + detail +
             " МБ памяти";
    case Fault::NoMemory:
      return "Не хватает памяти для изображения из файла " + name + " (" + detail + " точек)";
    case Fault::Empty:
      return "Файл " + name + " пуст";
    case Fault::Damaged:
      return "Файл " + name + " повреждён или не является изображением JPEG (" + detail + ")";
    case Fault::TooManyScans:
      return "Файл " + name + " повреждён или не является изображением JPEG: в нём больше " +
             detail + " сканов";
    case Fault::Read:
      return "Не удалось прочитать файл " + name + ": " + reason(error);
  }
  return name;  // not reached: every fault has its text above
}

PictureError::PictureError(Fault fault, const std::string& name, const std::string& detail)
    : std::runtime_error(faultText(fault, name, detail, 0)), fault_(fault) {}

PictureError::PictureError(Fault fault, const std::string& name, int error)
    : std::runtime_error(faultText(fault, name, {}, error)), fault_(fault) {}

}  // namespace picture
