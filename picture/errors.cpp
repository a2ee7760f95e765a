/*
 * Turns a Fault and its particulars into the Russian sentence shown to the user. faultText() picks
 * the sentence by the fault and, where a cause is needed, completes it from one of two tables:
 * reason() for errno values, damage() for libjpeg's message codes. The PictureError constructors
 * build that text at once, so what() holds the finished sentence while fault() keeps the kind for
 * code that must tell them apart.
 */
#include "errors.h"

#include <cerrno>
#include <system_error>

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "isolate.h"

namespace picture {

namespace {

// Why a file could not be opened or read, for the errors met in practice; others with the
// system's own words.
std::string reason(int error) {
  // Cases that call for the same words share a label: EMFILE is the limit of the process and
  // ENFILE that of the system, but the user sees too many open files either way.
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
      // Keeps the number beside the system's text, so an unlisted error can still be identified:
      // ENOSPC on Linux gives 28 and its message in brackets.
      return "системная ошибка " + std::to_string(error) + " (" +
             std::generic_category().message(error) + ")";
  }
}

// What libjpeg found wrong with a file, for the messages damaged files give; the others
// (a program's misuse of the library, limits no real file meets) with the generic reason.
std::string damage(int code) {
  // These numbers are libjpeg's own enumeration and overlap errno values, so a code passed to the
  // wrong table would give a plausible but false cause. Warnings (the JWRN_ codes) have no case
  // here and get the generic text.
  switch (code) {
    case JERR_NO_SOI:
      return "это не изображение JPEG";
    case JERR_NO_IMAGE:
      return "в файле нет изображения";
    case JERR_SOF_NO_SOS:
      return "файл обрывается до данных изображения";
    case JERR_SOS_NO_SOF:
      return "данные изображения идут раньше его описания";
    case JERR_SOF_DUPLICATE:
      return "в файле два описания изображения";
    case JERR_SOI_DUPLICATE:
      return "в файле два начала изображения";
    case JERR_BAD_LENGTH:
      return "неверная длина служебного блока";
    case JERR_UNKNOWN_MARKER:
      return "неизвестный служебный блок";
    case JERR_BAD_HUFF_TABLE:
      return "повреждена таблица кодов Хаффмана";
    case JERR_DHT_INDEX:
      return "неверный номер таблицы кодов Хаффмана";
    case JERR_NO_HUFF_TABLE:
      return "нет нужной таблицы кодов Хаффмана";
    case JERR_DQT_INDEX:
      return "неверный номер таблицы квантования";
    case JERR_NO_QUANT_TABLE:
      return "нет нужной таблицы квантования";
    case JERR_DAC_VALUE:
      return "повреждена таблица арифметического кодирования";
    case JERR_BAD_COMPONENT_ID:
      return "скан ссылается на несуществующую составляющую цвета";
    case JERR_BAD_PROGRESSION:
      return "неверные параметры прогрессивного скана";
    // A sampling factor outside what JPEG allows, such as 0 or 5. JERR_BAD_MCU_SIZE below is about
    // factors that are each valid but together put too many blocks into one MCU.
    case JERR_BAD_SAMPLING:
      return "неверная субдискретизация цвета";
    case JERR_BAD_MCU_SIZE:
      return "слишком сильная субдискретизация цвета";
    // Factors that do not divide evenly, such as 3 for one component and 2 for another, which
    // would need enlarging by one and a half.
    case JERR_FRACT_SAMPLE_NOTIMPL:
      return "дробная субдискретизация цвета не поддерживается";
    case JERR_EMPTY_IMAGE:
      return "ширина или высота изображения равна нулю";
    case JERR_IMAGE_TOO_BIG:
      // The limit comes from the jpeglib.h compiled against, so the text follows the library.
      return "сторона изображения больше " + std::to_string(JPEG_MAX_DIMENSION) + " точек";
    case JERR_BAD_PRECISION:
      return "неподдерживаемая разрядность данных";
    case JERR_SOF_UNSUPPORTED:
      return "неподдерживаемый способ сжатия JPEG";
    case JERR_CONVERSION_NOTIMPL:
      return "неподдерживаемое цветовое пространство";
    default:
      return "файл повреждён";
  }
}

}  // namespace

// Reads only what the fault calls for: detail is ignored for Open, error for TooManyScans. Details
// go in as the caller formatted them, with the unit added here, so "500" for TooManyScans ends as
// "больше 500 сканов".
std::string faultText(Fault fault, const std::string& name, const std::string& detail, int error) {
  const std::string shown = isolated(name);
  // Without a default, compilers that check switches over enums can report a Fault added without
  // its text.
  switch (fault) {
    case Fault::Open:
      return "Не удалось открыть файл " + shown + ": " + reason(error);
    case Fault::NotRegularFile:
      return "Не удалось открыть файл " + shown + ": это не обычный файл";
    case Fault::NoSuchDrive:
      return "Не удалось открыть файл " + shown + ": нет такого диска";
    case Fault::UnknownExtension:
      // An empty detail has a sentence of its own, as the other would show empty quotes. The
      // extension is part of the user's file name, so it goes through isolated() as the name does.
      if (detail.empty()) return "Не удалось загрузить файл " + shown + ": у имени нет расширения";
      return "Не удалось загрузить файл " + shown + ": неизвестное расширение «" +
             isolated(detail) + "»";
    case Fault::FileTooLarge:
      return "Файл " + shown + " слишком большой: больше " + detail + " МБ";
    case Fault::GrewTooLarge:
      return "Файл " + shown + " слишком большой: пока он читался, он вырос больше " + detail +
             " МБ";
    case Fault::TooManyPixels:
      return "Изображение в файле " + shown + " слишком большое: " + detail + " точек";
    case Fault::TooMuchMemory:
      return "Изображение в файле " + shown + " слишком большое: для него нужно " + detail +
             " МБ памяти";
    case Fault::NoMemory:
      return "Не хватает памяти для изображения из файла " + shown + " (" + detail + " точек)";
    case Fault::Empty:
      return "Файл " + shown + " пуст";
    case Fault::Damaged:
      return "Не удалось загрузить файл " + shown + ": " + damage(error);
    case Fault::TooManyScans:
      return "Не удалось загрузить файл " + shown + ": в файле больше " + detail + " сканов";
    case Fault::Read:
      return "Не удалось прочитать файл " + shown + ": " + reason(error);
  }
  return name;  // not reached: every fault has its text above
}

// For faults explained by their detail or by nothing more. Open, Read and Damaged need the other
// constructor: here their error would be 0, and the cause shown would be meaningless.
PictureError::PictureError(Fault fault, const std::string& name, const std::string& detail)
    : std::runtime_error(faultText(fault, name, detail, 0)), fault_(fault) {}

// Chosen whenever the third argument is an int. The detail stays empty, so a fault whose sentence
// quotes a limit or a size would show a gap.
PictureError::PictureError(Fault fault, const std::string& name, int error)
    : std::runtime_error(faultText(fault, name, {}, error)), fault_(fault) {}

}  // namespace picture
