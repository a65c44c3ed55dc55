// RIZ archives: a zip archive holding one RIS file, named after the archive
// (Scene.riz holds Scene.ris), deflated at level 9, protected with the
// traditional PKWARE encryption and the archive password, with the comment
// "Compressed RIS File". Written and read in process with libzip; reading
// takes only that entry's data, never a path from the archive.
#pragma once
#include <functional>
#include <string>

#include "model/io/file_result.h"

namespace tv {

inline constexpr char kRizComment[] = "Compressed RIS File";

struct RizQuestions {
  // Yes/no question; unbound answers no.
  std::function<bool(const std::string& question)> Ask;
  // Password prompt; unbound gives no answer.
  std::function<bool(const std::string& prompt, std::string& password)> Password;
};

// Writes the archive atomically, taking the entry's data from risPath.
FileResult WriteRizArchive(const std::string& archive, const std::string& risPath,
                           const std::string& password);
// Extracts the entry named after the archive into risPath (created or
// truncated); in an archive renamed since, its only ".ris" entry.
FileResult ExtractRizArchive(const std::string& archive, const std::string& risPath,
                             const std::string& password, const RizQuestions& questions);

}  // namespace tv
