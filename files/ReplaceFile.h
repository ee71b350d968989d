// Replacing a file whole: the new content is written to a temporary file in the same
// folder, flushed to disk and renamed over the old one, so a reader sees either the old
// file or the new one and a failure on the way leaves the old file as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vesko {

// A temporary file beside the target ("<name>.tmpXXXXXX"), created empty and closed.
// Empty path on failure (error text in *error when given).
std::filesystem::path MakeSiblingTempFile(const std::filesystem::path& target,
                                          std::string* error = nullptr);

// Flushes the written temporary file to disk and renames it over the target, keeping
// the target's permission bits when it existed (a symbolic link is followed: its file is
// replaced). On failure the temporary file is removed.
bool RenameIntoPlace(const std::filesystem::path& temp, const std::filesystem::path& target,
                     std::string* error = nullptr);

// The two above around writing the bytes.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view bytes,
                        std::string* error = nullptr);

}  // namespace vesko
