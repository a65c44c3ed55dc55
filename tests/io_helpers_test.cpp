// The shared helpers of the readers and writers: path parts, little-endian
// fields and ASCII case folding, each with the cases where the copies they
// replace could have differed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "model/io/byte_order.h"
#include "model/io/paths.h"
#include "model/io/text_case.h"

namespace {

using namespace tv;

TEST(Paths, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* folder;     // FolderOf
    const char* withSlash;  // FolderWithSlash
    const char* name;       // FileNameOnly
    const char* base;       // FileBaseName
    const char* extension;  // LowerExtension
  };
  const Case cases[] = {
      {"/p/q/Photo.JPG", "/p/q", "/p/q/", "Photo.JPG", "Photo", ".jpg"},
      {"/a.ris", "/", "/", "a.ris", "a", ".ris"},
      {"a.ris", "", "", "a.ris", "a", ".ris"},
      {"/p.d/noext", "/p.d", "/p.d/", "noext", "noext", ""},
      {"/p/a.b.c", "/p", "/p/", "a.b.c", "a.b", ".c"},
      {"/p/.hidden", "/p", "/p/", ".hidden", "", ".hidden"},
      {"/p/q/", "/p/q", "/p/q/", "", "", ""},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(c.path), c.folder);
    EXPECT_EQ(FolderWithSlash(c.path), c.withSlash);
    EXPECT_EQ(FileNameOnly(c.path), c.name);
    EXPECT_EQ(FileBaseName(c.path), c.base);
    EXPECT_EQ(LowerExtension(c.path), c.extension);
    EXPECT_EQ(Lower(std::string(c.path).substr(ExtensionStart(c.path))), c.extension);
  }
}

// A name's leading dot starts no extension when one is replaced.
TEST(Paths, ReplaceExtension) {
  EXPECT_EQ(ReplaceExtension("/a/grid.txt", ".StRt"), "/a/grid.StRt");
  EXPECT_EQ(ReplaceExtension("/a/grid", ".StRt"), "/a/grid.StRt");
  EXPECT_EQ(ReplaceExtension("/a.b/grid", ".StRt"), "/a.b/grid.StRt");
  EXPECT_EQ(ReplaceExtension("/a/.hidden", ".StRt"), "/a/.hidden.StRt");
  EXPECT_EQ(ReplaceExtension("/a/x.", ".StRt"), "/a/x.StRt");
}

TEST(ByteOrder, FieldsRoundTripInFileOrder) {
  uint8_t b[4];
  PutLE32(b, 0x12345678u);
  EXPECT_EQ(b[0], 0x78);
  EXPECT_EQ(b[3], 0x12);
  EXPECT_EQ(GetLE32(b), 0x12345678u);
  EXPECT_EQ(GetBE32(b), 0x78563412u);
  PutLEI32(b, -2);
  EXPECT_EQ(GetLE32(b), 0xFFFFFFFEu);
  EXPECT_EQ(GetLEI32(b), -2);
  PutLE16(b, 0xABCD1234u);  // the low 16 bits only
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(b[2], 0xFF);
  EXPECT_EQ(GetLE16(b), 0x1234);
  const uint8_t angle[] = {0x97, 0xFE};  // -361
  EXPECT_EQ(GetLEI16(angle), -361);
}

// Bytes outside ASCII (UTF-8 sequences) are never folded, whatever the locale.
TEST(TextCase, AsciiOnly) {
  EXPECT_EQ(Lower("-CLOSE.Ris"), "-close.ris");
  EXPECT_EQ(Upper(".jpg"), ".JPG");
  EXPECT_TRUE(SameText("-Inn", "-iNN"));
  EXPECT_FALSE(SameText("-In", "-Inn"));
  EXPECT_EQ(Lower("\xC3\x84"), "\xC3\x84");  // Ä stays as it is
  EXPECT_FALSE(SameText("\xC3\x84", "\xC3\xA4"));
}

}  // namespace
