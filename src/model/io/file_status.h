// What a path names, asked in one place so that every reader gives the same
// reason for a path it cannot read.
#pragma once
#include <string>

namespace tv {

bool IsPlainFile(const std::string& path);  // a regular file (links followed)
bool IsFolder(const std::string& path);

// "" when path names a regular file that holds data; otherwise why it cannot
// be read as a file ("the file does not exist", "it is a folder, not a file",
// "it is a pipe, device or socket, not a file", "the file is empty (0 bytes)").
std::string WhyNotReadableFile(const std::string& path);

}  // namespace tv
