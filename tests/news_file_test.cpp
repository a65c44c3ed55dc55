// Reading the maker's news file and the texts built from it.
#include "model/shell/news_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace tv;

namespace {

NewsParseInput Input(const std::string& running = "1.2.0.0") {
  return {"tollvane", running, "https://example.test/", "2026.1.2"};
}

TEST(NewsFile, VersionsCompareNumericallyPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"1.3.0.0", "1.2.10.0", 1},  // digit-joining would call 1300 < 12100
      {"1.1.0.0", "1.0.0.10", 1},  // and 1100 < 10010
      {"1.2.3.4", "1.2.3.4", 0},
      {"1.2", "1.2.0.0", 0},  // missing parts count as 0
      {"1.2.0.1", "1.2", 1},
      {"0.9.9.9", "1.0.0.0", -1},
      {"2.0.0.0", "10.0.0.0", -1},
      {"1.x.0.0", "1.0.0.0", 0},                                      // no digits: 0
      {"1.2rc.0", "1.2.0", 0},                                        // leading digits count
      {"99999999999999999999999.1", "99999999999999999999999.0", 1},  // saturates, still compares
  };
  for (const Case& c : cases) {
    const int r = CompareVersions(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ((CompareVersions(c.b, c.a) > 0) - (CompareVersions(c.b, c.a) < 0), -c.sign)
        << c.b << " vs " << c.a;
  }
}

TEST(NewsFile, StatusFollowsThePublishedVersion) {
  struct Case {
    const char* version;
    const char* running;
    int status;
  };
  const Case cases[] = {
      {"1.3.0.0", "1.2.10.0", kUpdateNewer},
      {"1.1.0.0", "1.0.0.10", kUpdateNewer},
      {"1.2.0.0", "1.2.0.0", kUpdateNotNewer},
      {"1.1.9.9", "1.2.0.0", kUpdateNotNewer},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("[tollvane]\nVersion=") + c.version + "\n";
    EXPECT_EQ(ParseNewsText(text, Input(c.running)).Status, c.status) << c.version;
  }
}

TEST(NewsFile, ReadsTheTableWithKeysInAnyCase) {
  const std::string text =
      "; published\r\n"
      "[TOLLVANE]\r\n"
      "exename = tollvane\r\n"
      "VERSION=1.3.0.0\r\n"
      "filesize=123456\r\n"
      "Location=https://example.test/tollvane/Release.tar.xz\r\n"
      "web=https://example.test/download.htm\r\n"
      "[feature]\r\n"
      "featurenum=3\r\n"
      "FEATURE0=Faster brushes\r\n"
      "Feature1=\r\n"
      "Feature2=Layer groups\r\n"
      "[NEWS]\r\n"
      "date=2026.12.1\r\n"
      "NewsNum=3\r\n"
      "News0=First\r\n"
      "News2=Third\r\n";
  const NewsCheck c = ParseNewsText(text, Input());
  EXPECT_EQ(c.Status, kUpdateNewer);
  EXPECT_EQ(c.Info.Exename, "tollvane");
  EXPECT_EQ(c.Info.FileSize, 123456);
  EXPECT_EQ(c.Info.Location, "https://example.test/tollvane/Release.tar.xz");
  EXPECT_EQ(c.Info.Web, "https://example.test/download.htm");
  // The empty second feature is skipped: two features, numbered 1 and 2.
  EXPECT_EQ(c.Features, (std::vector<std::string>{"Faster brushes", "Layer groups"}));
  EXPECT_EQ(c.News, (std::vector<std::string>{"2026.12.1", "First", "Third"}));
  const std::string q = NewerVersionQuestion("tollvane", c);
  EXPECT_EQ(q,
            "There is a newer version\n\n tollvane ( 1.3.0.0 ) : 123456 byte \n\nDo you want to "
            "download it?"
            "\n\nFeatures :\n   1. Faster brushes\n   2. Layer groups\n");
}

TEST(NewsFile, DefaultsAndMissingVersion) {
  // Without "Version" nothing is usable: no news, no features.
  NewsCheck c =
      ParseNewsText("[tollvane]\nWeb=https://x.test/\n[News]\nNewsNum=1\nNews0=a\n", Input());
  EXPECT_EQ(c.Status, kUpdateNoInfo);
  EXPECT_TRUE(c.News.empty());
  // With it, NewsNum 0 still gives the date, today's when "Date" is missing;
  // "Web" defaults to the server's address and a junk FileSize to 0.
  c = ParseNewsText("[tollvane]\nVersion=1.0\nFileSize=12abc\n", Input());
  EXPECT_EQ(c.Status, kUpdateNotNewer);
  EXPECT_EQ(c.News, (std::vector<std::string>{"2026.1.2"}));
  EXPECT_EQ(c.Info.Web, "https://example.test/");
  EXPECT_EQ(c.Info.FileSize, 0);
  EXPECT_EQ(NewsBoxText(c.News), "News :\n\n2026.1.2\n\n");
  // Another program's section is not ours.
  EXPECT_EQ(ParseNewsText("[other]\nVersion=9.0\n", Input()).Status, kUpdateNoInfo);
}

TEST(NewsFile, HostileFilesAreReadWithLimits) {
  // A huge count reads at most the cap and does not loop for billions of keys.
  NewsCheck c = ParseNewsText(
      "[tollvane]\nVersion=1\n[News]\nNewsNum=2147483647\nNews5=x\n"
      "[Feature]\nFeatureNum=-5\nFeature0=y\n",
      Input());
  EXPECT_EQ(c.News.size(), 2u);
  EXPECT_TRUE(c.Features.empty());
  // A megabyte line is skipped; the rest of the file still counts.
  std::string text =
      "[tollvane]\nVersion=2.0\n[News]\nNewsNum=2\nNews0=" + std::string(1 << 20, 'a') +
      "\nNews1=short\n";
  c = ParseNewsText(text, Input());
  EXPECT_EQ(c.Status, kUpdateNoInfo);  // the file is over the size cap
  text =
      "[tollvane]\nVersion=2.0\n[News]\nNewsNum=2\nNews0=" + std::string(kNewsLineMaxBytes, 'a') +
      "\nNews1=short\n";
  c = ParseNewsText(text, Input());
  EXPECT_EQ(c.Status, kUpdateNewer);
  EXPECT_EQ(c.News, (std::vector<std::string>{"2026.1.2", "short"}));
  // Binary junk, NULs and stray brackets do not confuse the reader.
  std::string junk("\x00\xff[\x01=\n[tollvane\nVersion=9\n=\n\xfe\xfe=1\n", 33);
  junk += std::string("[tollvane]\nVersion=1.1\0junk\n", 28);
  c = ParseNewsText(junk, Input());
  EXPECT_EQ(c.Status, kUpdateNotNewer);  // the unclosed "[tollvane" is no section
  EXPECT_EQ(c.Info.Version, std::string("1.1\0junk", 8));
}

TEST(NewsFile, ReadsFilesAndRefusesOversizedOnes) {
  const std::string path = ::testing::TempDir() + "news_file_test.ini";
  EXPECT_EQ(ReadNewsFile(path + ".missing", Input()).Status, kUpdateNoInfo);
  {
    std::ofstream out(path, std::ios::binary);
    out << "[tollvane]\nVersion=3.0\n";
  }
  EXPECT_EQ(ReadNewsFile(path, Input()).Status, kUpdateNewer);
  {
    std::ofstream out(path, std::ios::binary);
    out << "[tollvane]\nVersion=3.0\n" << std::string(kNewsFileMaxBytes, ';');
  }
  EXPECT_EQ(ReadNewsFile(path, Input()).Status, kUpdateNoInfo);
  std::remove(path.c_str());
}

TEST(NewsFile, OnlyWebAddressesAreAccepted) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.test/a", true}, {"HTTP://example.test", true},  {"http://", false},
      {"file:///etc/passwd", false},    {"javascript:alert(1)", false}, {"", false},
      {"ftp://example.test/x", false},  {"httpx://a", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(IsWebAddress(url), ok) << url;
}

TEST(NewsFile, PublishedTextReadsBackAsTheRunningRelease) {
  const std::string text = PublishedNewsText("tollvane", "1.2.0.0", 4096, "https://example.test");
  const NewsCheck c = ParseNewsText(text, Input("1.2.0.0"));
  EXPECT_EQ(c.Status, kUpdateNotNewer);
  EXPECT_EQ(c.Info.FileSize, 4096);
  EXPECT_EQ(c.Info.Location, "https://example.test/tollvane/Releasetollvane.rar");
  EXPECT_EQ(c.Info.Web, "https://example.test/");
}

}  // namespace
