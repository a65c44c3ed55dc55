// The maker's news file (NewsFile.ini): what the published release is, its
// new features and the news lines. The file comes from the network, so it
// is read with limits: a size cap, a line-length cap and capped counts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

struct TUpdateInfo {
  std::string Exename;
  std::string Location;  // download address of the release
  std::string Version;   // dotted, e.g. "1.2.3.4"
  std::string Web;       // page to open for the download
  int32_t FileSize = 0;  // bytes
};

// 0: no usable information (no file, no "Version"); 1: the published
// version is not higher than ours; 2: a newer version is published.
enum UpdateStatus : int { kUpdateNoInfo = 0, kUpdateNotNewer = 1, kUpdateNewer = 2 };

struct NewsCheck {
  int Status = kUpdateNoInfo;
  TUpdateInfo Info;
  std::vector<std::string> Features;  // non-empty feature lines, in order
  std::vector<std::string> News;      // the date first, then the non-empty news lines
};

// Limits against hostile files: larger files are refused, longer lines are
// skipped, counts above the cap are read up to the cap.
inline constexpr size_t kNewsFileMaxBytes = 256 * 1024;
inline constexpr size_t kNewsLineMaxBytes = 4096;
inline constexpr int kNewsMaxLines = 200;

struct NewsParseInput {
  std::string AppName;         // the section of the release keys
  std::string RunningVersion;  // ours, dotted
  std::string DefaultWeb;      // UpdateBaseUrl + "/"
  std::string Today;           // the date default, TodayNewsDate()
};

// Parses the text of a news file (any bytes). Keys and sections compare
// without regard to ASCII case; the first of duplicate keys counts.
NewsCheck ParseNewsText(std::string_view text, const NewsParseInput& in);
// Reads and parses a file; status 0 when it is missing, unreadable or too large.
NewsCheck ReadNewsFile(const std::string& path, const NewsParseInput& in);

// Compares dotted versions part by part from the left, numerically, missing
// parts as 0 (so 1.3.0.0 > 1.2.10.0). Each part counts its leading digits.
// Returns <0, 0 or >0.
int CompareVersions(std::string_view a, std::string_view b);

// "year.month.day" of the local date, without leading zeros.
std::string TodayNewsDate();

// The program's texts built from a check ("\n" stands for a line break).
std::string NewsBoxText(const std::vector<std::string>& news);
std::string NewerVersionQuestion(const std::string& appName, const NewsCheck& check);
std::string DeveloperSummary(const NewsCheck& check);

// True for addresses that may be opened or fetched: http:// and https:// only.
bool IsWebAddress(std::string_view url);

// The news file describing this program, written at shutdown for publishing.
std::string PublishedNewsText(const std::string& appName, const std::string& version,
                              int64_t exeSize, const std::string& updateBaseUrl);

}  // namespace tv
