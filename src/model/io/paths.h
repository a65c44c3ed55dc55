// Parts of a file path as the program uses them ('/'-separated strings).
// Three kinds of "folder of a path" are in use, and each caller needs its
// own: the folder to show and remember (no trailing slash), and the folder
// to put a file name after (with its slash).
#pragma once
#include <cstddef>
#include <string>

namespace tv {

// The folder without a trailing slash: "/p/q/a.ris" -> "/p/q", "/a.ris" ->
// "/", "a.ris" -> "".
std::string FolderOf(const std::string& path);
// The folder with its trailing slash, ready for a file name: "/p/q/a.ris"
// -> "/p/q/", "/a.ris" -> "/", "a.ris" -> "" (the current folder).
std::string FolderWithSlash(const std::string& path);
// The file name without its folder ("" for a path ending in '/').
std::string FileNameOnly(const std::string& path);
// The file name without folder and extension: everything before the name's
// last dot ("a.b.c" -> "a.b", ".hidden" -> "").
std::string FileBaseName(const std::string& path);
// Where the extension starts: the position of the file name's last dot, or
// path.size() when the name has none (a dot in a folder name does not count).
size_t ExtensionStart(const std::string& path);
// The extension including the dot, lower case ("" when none): ".JPG" -> ".jpg".
std::string LowerExtension(const std::string& path);
// The path with its extension replaced by ext (ext includes the dot). Here a
// name's leading dot starts no extension: "/a/.hidden" -> "/a/.hidden" + ext.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

}  // namespace tv
