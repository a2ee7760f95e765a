// Host names as they stand in drive-form paths. A Linux name may hold characters that
// mean something there: "\" separates, "*" and "?" are wildcards. Each of them is
// written as the private-use character U+F000 plus its code (U+F05C for "\"), as POSIX
// layers for Windows programs do, so a name is always one component that matches only
// itself. The other characters a Windows name cannot hold (":", quotes, "<", ">", "|",
// controls) change nothing in our paths and stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name a host entry is listed under (bytes, normally UTF-8).
std::string ToDriveName(std::string_view hostName);

// The host name a drive-form name stands for: each of those private-use characters back
// to its character. A host name that itself holds them is found by its listed name
// instead (see ResolveHostPath).
std::string ToHostName(std::string_view driveName);

}  // namespace platform
