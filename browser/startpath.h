// The folder or file the program is started on (quillora PATH), gone to once the
// main window is drawn, as a user would go there through the path box.
#pragma once

#include <QSize>
#include <memory>
#include <string>

namespace picture {
class DecodeAhead;
}  // namespace picture

// Before the application object exists: when path names a JPEG file on a drive, starts
// its decode for the viewer that will open maximised on a screen whose available area
// is of this size. Handed to OpenStartPath, it is the decode the viewer takes when the
// viewer draws the picture at that size; otherwise it is dropped.
std::shared_ptr<picture::DecodeAhead> DecodeStartPictureEarly(const std::string& path,
                                                              QSize screenArea);

// path: as given on the command line, bytes as the host has them, relative to the
// working folder unless absolute, or a file:// URI (percent-encoded) of this machine.
// Call once the viewer exists. A JPEG file starts decoding at once, for the viewer, unless
// early already decodes it for the size the viewer has.
// Then, once the main window is drawn (at once if it is): a folder is listed as if its
// drive-form path had been typed with its trailing backslash and Enter pressed; a file's
// folder is listed so, and the file, when it is among the JPEG files, is selected and
// opened in the viewer; a file the list cannot hold (not *.jpg) is named in a message. A
// path on no drive, one that does not exist, or a URI of another kind, is an error that
// names it; the program stays where it is. Every step runs through the application's
// error handler.
void OpenStartPath(const std::string& path, std::shared_ptr<picture::DecodeAhead> early = nullptr);
