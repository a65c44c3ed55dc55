// Language files are picked by the user from a folder anyone may fill: any
// bytes must load, list and look up without a crash, a hang or unbounded
// memory, and a file written back must load again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/i18n/language_file.h"
#include "model/i18n/string_operator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tv::LanguageFile f;
  f.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& section : f.Sections())
    for (const auto& [key, value] : f.Entries(section)) {
      (void)f.Value(section, key);
      (void)tv::StringOperator().SplitString(" ", value);
    }
  tv::LanguageFile again;
  again.LoadText(f.Text());
  return 0;
}
