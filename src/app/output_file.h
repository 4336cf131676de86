#pragma once
// Output files named on the command line (--record, --screenshot, --audio-out, --level-sheet): the
// game writes only regular files. A target that exists and is anything else — a folder, a device,
// a pipe, a socket, or a symbolic link, even one to a regular file — is refused before the run
// starts, with a message naming the option, so a mistyped path can never replace /dev/null or the
// file a link points at.

#include <string>
#include <string_view>

namespace game {

// Whether `path` may be written as `option`'s output: it does not exist (its folder is then the
// writer's to report), or it is a regular file that is no symbolic link. False with `error` set.
bool CheckOutputFile(std::string_view option, const std::string& path, std::string& error);

// Writes `bytes` to `path` through "`path`.part", renamed over it once whole, so a kill leaves no
// half file; refuses (false, `error` set) when `path` or the temporary exists as anything but a
// regular file — checked again here, since the run may have taken hours.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace game
