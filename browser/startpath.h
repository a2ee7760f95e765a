// The folder or file the program is started on (quillora PATH), gone to once the
// main window is shown, as a user would go there through the path box.
#pragma once

#include <string>

// path: as given on the command line, bytes as the host has them, relative to the
// working folder unless absolute. A folder is listed as if its drive-form path had
// been typed with its trailing backslash and Enter pressed; a file's folder is listed
// so, and the file, when it is among the JPEG files, is selected and opened in the
// viewer. A path on no drive, or one that does not exist, is an error that names it.
// Runs through the application's error handler.
void OpenStartPath(const std::string& path);
