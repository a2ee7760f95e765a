// The errors the picture layer raises, and the one table of the Russian texts they show:
// each says what happened and names the file as the user knows it (its drive-form path),
// set apart from the sentence (isolated()).
#pragma once

#include <stdexcept>
#include <string>

namespace picture {

enum class Fault {
  Open,              // errno: why the file could not be opened
  NotRegularFile,    // a folder, a FIFO, a device
  NoSuchDrive,       // the drive-form path names no drive
  UnknownExtension,  // detail: the extension, dot included, or empty
  FileTooLarge,      // detail: the limit in MiB, which the file's size passes
  GrewTooLarge,      // detail: the limit in MiB, passed by what was read (the file grew)
  TooManyPixels,     // detail: "W x H", the picture's stored size
  TooMuchMemory,     // detail: the MiB its decode would need
  NoMemory,          // detail: "W x H" of the picture that could not be made
  Empty,             // not a byte in it
  Damaged,           // error: libjpeg's message code (J_MESSAGE_CODE) of what it found
  TooManyScans,      // detail: the limit
  Read,              // errno: why reading failed
};

// A file that cannot be opened, read or decoded.
class PictureError : public std::runtime_error {
 public:
  PictureError(Fault fault, const std::string& name, const std::string& detail = {});
  PictureError(Fault fault, const std::string& name, int error);
  Fault fault() const { return fault_; }

 private:
  Fault fault_;
};

// The text shown for a fault of the named file (UTF-8); error is the errno of the
// faults that have one, libjpeg's message code for Damaged.
std::string faultText(Fault fault, const std::string& name, const std::string& detail, int error);

}  // namespace picture
