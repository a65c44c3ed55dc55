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

// Opens a regular file for reading and returns its descriptor, or -1 with
// `why` set. Pipes, devices and sockets are refused before they are opened,
// and the open itself does not block, so a path replaced by a pipe after the
// check is refused too rather than waited on. An empty file is accepted.
// The descriptor stays non-blocking (no difference for a file on disk).
int OpenPlainFile(const std::string& path, std::string& why);

}  // namespace tv
