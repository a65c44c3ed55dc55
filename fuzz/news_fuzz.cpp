// The news file comes from the network: any bytes must parse without a
// crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/shell/news_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tv::NewsParseInput in{"tollvane", "1.2.0.0", "https://example.test/", "2026.1.1"};
  const tv::NewsCheck c =
      tv::ParseNewsText(std::string_view(reinterpret_cast<const char*>(data), size), in);
  if (c.Status == tv::kUpdateNewer) (void)tv::NewerVersionQuestion(in.AppName, c);
  (void)tv::NewsBoxText(c.News);
  return 0;
}
