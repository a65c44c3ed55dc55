/*
 * Parses the update-check news file, a small INI text, into a NewsCheck, and formats the texts
 * shown from it. ReadNewsFile reads at most one byte over the size cap and hands the text to
 * ParseNewsText. ParseNewsText builds a lower-cased section and key table with ReadTable and looks
 * values up through Value, Integer and Count. Comparing the versions decides the update status,
 * and feature and news lines are collected only when the program's section names a version. The
 * remaining functions build message texts and the news file that is published.
 */
#include "model/shell/news_file.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>

#include "model/io/file_status.h"
#include "model/io/text_case.h"

namespace tv {

namespace {

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// section (lower case) -> key (lower case) -> value; the first value of a key wins.
using IniTable = std::map<std::string, std::map<std::string, std::string>>;

// Works line by line. ';' and '#' start comment lines. A '[' line without ']' clears the current
// section, so the keys after it are ignored, as are keys before any section.
IniTable ReadTable(std::string_view text) {
  IniTable table;
  std::map<std::string, std::string>* section = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    // An over-long line is skipped whole rather than cut short.
    if (raw.size() > kNewsLineMaxBytes) continue;
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      section = close == std::string_view::npos ? nullptr
                                                : &table[Lower(Trim(line.substr(1, close - 1)))];
      continue;
    }
    const size_t eq = line.find('=');
    if (section == nullptr || eq == std::string_view::npos) continue;
    // try_emplace keeps the first value: "A=1" followed by "a=2" leaves a=1.
    section->try_emplace(Lower(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1))));
  }
  return table;
}

std::string Value(const IniTable& t, const std::string& section, const std::string& key,
                  const std::string& fallback) {
  const auto s = t.find(Lower(section));
  if (s == t.end()) return fallback;
  const auto k = s->second.find(Lower(key));
  return k == s->second.end() ? fallback : k->second;
}

int64_t Integer(const IniTable& t, const std::string& section, const std::string& key,
                int64_t fallback) {
  // A missing key reads as "", which the first == last test below turns into the fallback.
  const std::string v = Value(t, section, key, "");
  int64_t n = 0;
  const char* first = v.data();
  const char* last = v.data() + v.size();
  // from_chars takes a '-' but not a '+', so a leading '+' is skipped by hand: "+12" gives 12,
  // while "12 " or "1e3" give the fallback.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, n);
  if (ec != std::errc() || ptr != last || first == last) return fallback;
  return n;
}

int Count(const IniTable& t, const std::string& section, const std::string& key) {
  // Absent or negative counts give 0 and huge ones give kNewsMaxLines, which bounds the loops in
  // ParseNewsText.
  return static_cast<int>(std::clamp<int64_t>(Integer(t, section, key, 0), 0, kNewsMaxLines));
}

// The value of one dotted part: its leading digits, saturating.
uint64_t PartValue(std::string_view part) {
  uint64_t v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') break;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Saturates instead of wrapping: once another digit would pass UINT64_MAX, the value stays at
    // UINT64_MAX.
    v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
  }
  return v;
}

std::string Sprintf(const char* format, auto... args) {
  // Measures first, then formats into a string of that length; the size + 1 lets snprintf put its
  // terminator in the extra byte std::string keeps after its data. A negative length gives "".
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  // Parts are compared as numbers and a missing part counts as 0, so "1.10" is newer than "1.9"
  // and "1.2" equals "1.2.0"; trailing non-digits in a part are ignored ("2b" counts as 2).
  while (!a.empty() || !b.empty()) {
    const size_t da = a.find('.');
    const size_t db = b.find('.');
    const uint64_t pa = PartValue(a.substr(0, da));
    const uint64_t pb = PartValue(b.substr(0, db));
    if (pa != pb) return pa < pb ? -1 : 1;
    a = da == std::string_view::npos ? std::string_view() : a.substr(da + 1);
    b = db == std::string_view::npos ? std::string_view() : b.substr(db + 1);
  }
  return 0;
}

NewsCheck ParseNewsText(std::string_view text, const NewsParseInput& in) {
  NewsCheck check;
  // Over the cap, the result is an empty NewsCheck.
  if (text.size() > kNewsFileMaxBytes) return check;
  const IniTable t = ReadTable(text);
  TUpdateInfo& info = check.Info;
  info.Exename = Value(t, in.AppName, "Exename", "");
  info.Version = Value(t, in.AppName, "Version", "");
  // FileSize is clamped into int32_t before the narrowing cast, so an out-of-range value saturates
  // instead of wrapping.
  info.FileSize = static_cast<int32_t>(
      std::clamp<int64_t>(Integer(t, in.AppName, "FileSize", 0), INT32_MIN, INT32_MAX));
  info.Location = Value(t, in.AppName, "Location", "");
  info.Web = Value(t, in.AppName, "Web", in.DefaultWeb);
  // Without a Version the check stops here: the status stays at its default and no features or
  // news are collected.
  if (info.Version.empty()) return check;

  check.Status =
      CompareVersions(info.Version, in.RunningVersion) > 0 ? kUpdateNewer : kUpdateNotNewer;
  const int features = Count(t, "Feature", "FeatureNum");
  for (int i = 0; i < features; ++i) {
    std::string line = Value(t, "Feature", "Feature" + std::to_string(i), "");
    // Missing or empty numbered lines are skipped, so gaps in the numbering add no blank entries.
    if (!line.empty()) check.Features.push_back(std::move(line));
  }
  // The news list always begins with a date line (Today when the file gives none), ahead of the
  // numbered items.
  check.News.push_back(Value(t, "News", "Date", in.Today));
  const int news = Count(t, "News", "NewsNum");
  for (int i = 0; i < news; ++i) {
    std::string line = Value(t, "News", "News" + std::to_string(i), "");
    if (!line.empty()) check.News.push_back(std::move(line));
  }
  return check;
}

NewsCheck ReadNewsFile(const std::string& path, const NewsParseInput& in) {
  std::string why;
  const int fd = OpenPlainFile(path, why);
  if (fd < 0) return {};
  // The buffer is one byte larger than the cap, so an oversized file shows up as more than
  // kNewsFileMaxBytes bytes.
  std::string text(kNewsFileMaxBytes + 1, '\0');
  size_t n = 0;
  while (n < text.size()) {
    const ssize_t r = ::read(fd, text.data() + n, text.size() - n);
    // End of file, a read error or a full buffer all end the loop; whatever was read so far is
    // still parsed.
    if (r <= 0) break;
    n += static_cast<size_t>(r);
  }
  ::close(fd);
  text.resize(n);
  return ParseNewsText(text, in);  // one byte over the cap is refused there
}

std::string TodayNewsDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Year, month and day joined by dots, without zero padding.
  return Sprintf("%d.%d.%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string NewsBoxText(const std::vector<std::string>& news) {
  std::string text = "News :\n\n";
  for (const std::string& line : news) text += line + "\n\n";
  return text;
}

std::string NewerVersionQuestion(const std::string& appName, const NewsCheck& check) {
  std::string text = Sprintf(
      "There is a newer version%s%s %s ( %s ) : %d byte %s%sDo you want to download it?", "\n",
      "\n", appName.c_str(), check.Info.Version.c_str(), check.Info.FileSize, "\n", "\n");
  if (!check.Features.empty()) {
    text += "\n\nFeatures :\n";
    for (size_t i = 0; i < check.Features.size(); ++i)
      text += Sprintf("  %2d. %s%s", static_cast<int>(i + 1), check.Features[i].c_str(), "\n");
  }
  return text;
}

std::string DeveloperSummary(const NewsCheck& check) {
  const TUpdateInfo& i = check.Info;
  std::string text = Sprintf(
      "Update.ini%s%s  Location : %s%s%s  Name : %s%s%s  Ver : %s%s%s  FileSize : %d Byte%s%s%s",
      "\n", "\n", i.Location.c_str(), "\n", "\n", i.Exename.c_str(), "\n", "\n", i.Version.c_str(),
      "\n", "\n", i.FileSize, "\n", "\n", "\n");
  text += "News:\n";
  for (const std::string& line : check.News) text += line + "\n\n";
  return text;
}

bool IsWebAddress(std::string_view url) {
  const std::string head = Lower(url.substr(0, 8));
  return (head.starts_with("http://") && url.size() > 7) || (head == "https://" && url.size() > 8);
}

std::string PublishedNewsText(const std::string& appName, const std::string& version,
                              int64_t exeSize, const std::string& updateBaseUrl) {
  // Writes the keys ParseNewsText reads; lookup there ignores case, so ExeName is found as
  // Exename. Location becomes updateBaseUrl + "/" + appName + "/Release" + appName + ".rar".
  std::string text = "[" + appName + "]\n";
  text += "ExeName=" + appName + "\n";
  text += "Version=" + version + "\n";
  text += "FileSize=" + std::to_string(exeSize) + "\n";
  text += "Location=" + updateBaseUrl + "/" + appName + "/Release" + appName + ".rar\n";
  text += "Web=" + updateBaseUrl + "/\n";
  return text;
}

}  // namespace tv
