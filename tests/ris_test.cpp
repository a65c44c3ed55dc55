// The project file: round trips, the byte layout, files of other writers
// (larger headers and records), the reader's refusals, events and Busy, and
// damaged files that must neither crash nor lose what was read.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/average_color.h"
#include "model/codecs/bmp_codec.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/project/ras_image_record.h"
#include "model/project/ris_file.h"
#include "test_support.h"

namespace {

using tv::TRasImage;
using tv::TRasImageList;

using tvtest::ReadAll;
using tvtest::WriteAll;
// Reads the 32-bit integer at byte offset at, in host byte order, which is how the layout checks
// below read header and record fields. memcpy avoids an unaligned load, and the caller must keep
// at + 4 within d.
int32_t I32(const std::vector<uint8_t>& d, size_t at) {
  int32_t v;
  std::memcpy(&v, &d[at], 4);
  return v;
}
// Counterpart of I32. It overwrites the four bytes at offset at, and the tests use it to forge or
// damage header and record fields.
void SetI32(std::vector<uint8_t>& d, size_t at, int32_t v) { std::memcpy(&d[at], &v, 4); }

// Fills the image and, when mask is set, the mask with random w by h bitmaps. The mask uses seed +
// 1 so its pixels differ from the image's. Width and Height are set to the same size so each
// record agrees with its stream. FileName is built from name, so callers that need a length limit
// overwrite it.
std::unique_ptr<TRasImage> Layer(const std::string& name, int32_t w, int32_t h, bool mask,
                                 uint32_t seed) {
  auto l = std::make_unique<TRasImage>();
  l->Name = name;
  l->FileName = "/pictures/" + name + ".jpg";
  *l->Image = tvtest::RandomBitmap(w, h, seed);
  if (mask) *l->Mask = tvtest::RandomBitmap(w, h, seed + 1);
  l->Width = w;
  l->Height = h;
  return l;
}

// Three layers that use every field: odd widths, a missing mask, negative
// positions, a hidden layer, a transparent colour, names at the 255-byte limit.
TRasImageList SampleProject() {
  TRasImageList list;
  list.push_back(Layer("Top", 7, 5, true, 1));
  list.push_back(Layer("Middle \xC3\xA4", 1, 1, false, 2));
  list.push_back(Layer(std::string(255, 'n'), 33, 2, true, 3));
  TRasImage& a = *list[0];
  a.Left = -120, a.Top = 77, a.Angle = -359, a.Alpha = 17, a.TransparentColor = 0x00123456;
  a.AverageColor = {1, 2, 3}, a.Visible = false, a.FileSize = 123456;
  // Both file names below are exactly 255 bytes: 255 'f' here, and "/p/" plus 252 'g' next.
  // Layer's own path for the 255-byte name would be 10 + 255 + 4 = 269 bytes, so it is replaced.
  list[1]->FileName = std::string(255, 'f');
  list[2]->FileName = "/p/" + std::string(252, 'g');
  list[1]->Angle = 359;
  list[2]->Alpha = 0;
  // Zero values on the last layer check that the round trip keeps a 0 and does not swap it for
  // some other default.
  list[2]->Reserved = 0;
  return list;
}

// Compares got, starting at index from, with want field by field. from skips layers that were
// already in the list, since loading appends. Mask pixels are compared only when want has a mask,
// because an empty mask has nothing to compare.
void ExpectSameLayers(const TRasImageList& got, const TRasImageList& want, size_t from = 0) {
  ASSERT_EQ(got.size() - from, want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("layer " + std::to_string(i));
    const TRasImage &g = *got[from + i], &w = *want[i];
    EXPECT_EQ(g.Name, w.Name);
    EXPECT_EQ(g.FileName, w.FileName);
    EXPECT_EQ(g.Left, w.Left);
    EXPECT_EQ(g.Top, w.Top);
    EXPECT_EQ(g.Width, w.Width);
    EXPECT_EQ(g.Height, w.Height);
    EXPECT_EQ(g.Angle, w.Angle);
    EXPECT_EQ(g.Alpha, w.Alpha);
    EXPECT_EQ(g.Reserved, w.Reserved);
    EXPECT_EQ(g.TransparentColor, w.TransparentColor);
    EXPECT_EQ(g.AverageColor, w.AverageColor);
    EXPECT_EQ(g.Visible, w.Visible);
    EXPECT_EQ(g.FileSize, w.FileSize);
    EXPECT_TRUE(tvtest::SamePixels(*g.Image, *w.Image, "image"));
    EXPECT_EQ(g.Mask->HasPixels(), w.Mask->HasPixels());
    if (w.Mask->HasPixels()) {
      EXPECT_TRUE(tvtest::SamePixels(*g.Mask, *w.Mask, "mask"));
    }
  }
}

TEST(RisFile, RoundTripKeepsEveryFieldAndPixelAndAppends) {
  const std::string dir = tvtest::TempDir("ris_roundtrip");
  tv::TRasImageManager m;
  const TRasImageList project = SampleProject();
  // The sub/folder directories do not exist yet, so the save must create them. The last argument
  // is the value that LayoutIsTheDocumentedOne finds at byte 276.
  ASSERT_TRUE(m.SaveRisFile(dir + "/sub/folder/p.ris", project, 0)) << m.LastError;
  TRasImageList list;
  // This layer is already in the list before the load, so the loaded ones must land behind it,
  // hence from = 1.
  list.push_back(Layer("existing", 2, 2, false, 9));
  ASSERT_TRUE(m.LoadRisFile(dir + "/sub/folder/p.ris", list)) << m.LastError;
  ExpectSameLayers(list, project, 1);
  // Read again into the same list: the layers double.
  ASSERT_TRUE(m.SaveProjectFile(dir + "/q.RiS", project)) << m.LastError;
  ASSERT_TRUE(m.LoadProjectFile(dir + "/q.RiS", list)) << m.LastError;
  // 1 existing layer plus 3 from the first load plus 3 from the second gives 7.
  EXPECT_EQ(list.size(), 1 + 2 * project.size());
  EXPECT_FALSE(m.Busy);
}

// Brushes and the image list take projects and pictures alike: the
// extension, in any case, decides how a file is read.
TEST(RisFile, ProjectOrPictureChosenByExtension) {
  const std::string dir = tvtest::TempDir("ris_or_picture");
  tv::TRasImageManager m;
  const TRasImageList project = SampleProject();
  ASSERT_TRUE(m.SaveRisFile(dir + "/p.RIS", project, 0)) << m.LastError;
  ASSERT_TRUE(m.SaveRizFile(dir + "/p.Riz", project, 0)) << m.LastError;
  // The picture is written by the raster codec, which .bmp selects.
  ASSERT_TRUE(tv::SaveRaster(dir + "/pic.bmp", tvtest::RandomBitmap(5, 4, 7)).Ok());
  // A picture under a project's name is no project.
  std::filesystem::copy_file(dir + "/pic.bmp", dir + "/pic.ris");
  TRasImageList list;
  ASSERT_TRUE(m.LoadProjectOrPictureFile(dir + "/p.RIS", list)) << m.LastError;
  ASSERT_TRUE(m.LoadProjectOrPictureFile(dir + "/p.Riz", list)) << m.LastError;
  ASSERT_TRUE(m.LoadProjectOrPictureFile(dir + "/pic.bmp", list)) << m.LastError;
  // Two projects of 3 layers plus 1 picture give 7 layers.
  ASSERT_EQ(list.size(), 2 * project.size() + 1);
  EXPECT_EQ(list[0]->Name, "Top");
  EXPECT_EQ(list[project.size()]->Name, "Top");
  // A picture becomes one layer named after the file's base name, with the width of the image.
  EXPECT_EQ(list.back()->Name, "pic");
  EXPECT_EQ(list.back()->Width, 5);
  // pic.ris is read as a project and fails the identity check. The message names the file, and the
  // list keeps its 7 layers.
  EXPECT_FALSE(m.LoadProjectOrPictureFile(dir + "/pic.ris", list));
  EXPECT_NE(m.LastError.find("pic.ris"), std::string::npos) << m.LastError;
  EXPECT_EQ(list.size(), 2 * project.size() + 1);
}

TEST(RisFile, LayoutIsTheDocumentedOne) {
  const std::string dir = tvtest::TempDir("ris_layout");
  tv::TRasImageManager m;
  TRasImageList one;
  one.push_back(Layer("a", 2, 1, false, 5));
  // The last argument 1 sets the byte at 276 that the check below reads as the brush-library flag.
  ASSERT_TRUE(m.SaveRisFile(dir + "/one.ris", one, 1));
  std::vector<uint8_t> d = ReadAll(dir + "/one.ris");
  // The BMP is a 14-byte file header, a 40-byte info header and one pixel row padded to 8 bytes:
  // 62 in all.
  ASSERT_EQ(d.size(), 894u);  // header 280, record 552, BMP 62
  // A length byte of 17, then the 17-byte identity text, like a Pascal short string. The rest of
  // the 256-byte field is zero.
  EXPECT_EQ(d[0], 17);
  EXPECT_EQ(std::string(d.begin() + 1, d.begin() + 18), "RIS File Identity");
  EXPECT_TRUE(std::all_of(d.begin() + 18, d.begin() + 256, [](uint8_t c) { return c == 0; }));
  // After the 256-byte field come: the int at 256, which is 1; the total file size at 260; the
  // header size at 264; the record size at 268; and the layer count at 272. The flag byte and
  // three zero bytes then fill the header to 280.
  EXPECT_EQ(I32(d, 256), 1);
  EXPECT_EQ(I32(d, 260), 894);
  EXPECT_EQ(I32(d, 264), 280);
  EXPECT_EQ(I32(d, 268), 552);
  EXPECT_EQ(I32(d, 272), 1);
  EXPECT_EQ(d[276], 1);  // brush library
  EXPECT_EQ(d[277] | d[278] | d[279], 0);
  // In a record, the int at 540 is the image stream's offset from the start of the file (280 + 552
  // = 832, where 'B' sits). The int at 544 is the mask's offset, 0 here because there is no mask.
  EXPECT_EQ(I32(d, 280 + 540), 832);
  EXPECT_EQ(I32(d, 280 + 544), 0);
  EXPECT_EQ(d[832], 'B');

  const TRasImageList project = SampleProject();
  ASSERT_TRUE(m.SaveProjectFile(dir + "/p.RIS", project));
  d = ReadAll(dir + "/p.RIS");
  // The size field matches the real length for a multi-layer file too, and the brush flag is 0
  // through SaveProjectFile.
  EXPECT_EQ(static_cast<size_t>(I32(d, 260)), d.size());
  EXPECT_EQ(d[276], 0);
  for (size_t i = 0; i < project.size(); ++i) {
    // Each stream offset that is not 0 must point at a "BM" signature. Layer 1 of SampleProject
    // has no mask, so its mask offset must be 0.
    for (size_t field : {540u, 544u}) {
      const int32_t at = I32(d, 280 + i * 552 + field);
      if (field == 544 && !project[i]->Mask->HasPixels()) {
        EXPECT_EQ(at, 0);
        continue;
      }
      ASSERT_GT(at, 0);
      EXPECT_EQ(d[static_cast<size_t>(at)], 'B');
      EXPECT_EQ(d[static_cast<size_t>(at) + 1], 'M');
    }
  }
}

TEST(RisFile, EmptyProjectsAndEmptyImages) {
  const std::string dir = tvtest::TempDir("ris_empty");
  tv::TRasImageManager m;
  TRasImageList none;
  // An empty list is refused with a message, and no file is left behind.
  EXPECT_FALSE(m.SaveRisFile(dir + "/none.ris", none, 0));
  EXPECT_FALSE(std::filesystem::exists(dir + "/none.ris"));
  EXPECT_FALSE(m.LastError.empty());

  // A layer with an empty image is written but comes back as nothing.
  TRasImageList list;
  list.push_back(Layer("empty", 0, 0, false, 1));
  list.push_back(Layer("full", 3, 3, false, 2));
  ASSERT_TRUE(m.SaveRisFile(dir + "/p.ris", list, 0));
  const std::vector<uint8_t> d = ReadAll(dir + "/p.ris");
  // Both records are written, but the empty layer's image offset is 0 because it has no stream.
  EXPECT_EQ(I32(d, 272), 2);
  EXPECT_EQ(I32(d, 280 + 540), 0);
  TRasImageList back;
  ASSERT_TRUE(m.LoadRisFile(dir + "/p.ris", back));
  // Only the layer with pixels is loaded back.
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Name, "full");

  // Count 0 reads as success and adds nothing.
  std::vector<uint8_t> zero = d;
  SetI32(zero, 272, 0);
  WriteAll(dir + "/zero.ris", zero);
  back.clear();
  EXPECT_TRUE(m.LoadRisFile(dir + "/zero.ris", back));
  EXPECT_TRUE(back.empty());
  // Other extensions are not projects.
  EXPECT_FALSE(m.LoadProjectFile(dir + "/p.bmp", back));
  EXPECT_FALSE(m.SaveProjectFile(dir + "/p.bmp", list));
}

// Bytes of another writer: lower-case identity, a 300-byte header and
// 600-byte records padded with junk, an 8-bit BMP stream, streams in
// reverse order.
TEST(RisFile, FilesOfOtherWritersLoad) {
  const std::string dir = tvtest::TempDir("ris_other");
  const int headerSize = 300, recordSize = 600, count = 2;
  // 0xAA fills the tail of the 300-byte header and each record past its serialized fields, so the
  // reader must skip this junk by the sizes given in the header.
  std::vector<uint8_t> f(headerSize + count * recordSize, 0xAA);
  std::fill(f.begin(), f.begin() + 256, 0);
  f[0] = 17;
  // The identity in lower case must still be accepted.
  std::memcpy(&f[1], "ris file identity", 17);
  SetI32(f, 256, 1);
  SetI32(f, 264, headerSize);
  SetI32(f, 268, recordSize);
  SetI32(f, 272, count);
  f[276] = 1, f[277] = f[278] = f[279] = 0;
  // An 8-bit 3x2 BMP with a 2-colour palette, rows bottom-up.
  auto bmp8 = [] {
    // 14 + 40 header bytes, 2 palette entries of 4 bytes, and 2 rows of 3 index bytes each padded
    // to 4: 70 bytes.
    std::vector<uint8_t> b(14 + 40 + 8 + 8, 0);
    b[0] = 'B', b[1] = 'M';
    uint32_t v = static_cast<uint32_t>(b.size());
    std::memcpy(&b[2], &v, 4);
    // Pixel data starts at 62 = 14 + 40 + 8. The info header size, 40, goes at 14, the width 3 at
    // 18 and the height 2 at 22.
    v = 62, std::memcpy(&b[10], &v, 4);
    v = 40, std::memcpy(&b[14], &v, 4);
    v = 3, std::memcpy(&b[18], &v, 4);
    v = 2, std::memcpy(&b[22], &v, 4);
    // 1 plane at 26 and 8 bits per pixel at 28. The colours-used field at 46 says only 2 palette
    // entries follow.
    b[26] = 1, b[28] = 8;
    v = 2, std::memcpy(&b[46], &v, 4);
    const uint8_t pal[8] = {10, 20, 30, 0, 200, 210, 220, 0};
    std::memcpy(&b[54], pal, 8);
    const uint8_t rows[8] = {0, 1, 0, 0, 1, 1, 0, 0};  // bottom row, then top row
    std::memcpy(&b[62], rows, 8);
    return b;
  }();
  tv::Bitmap expected(3, 2);
  const uint8_t dark[3] = {10, 20, 30}, light[3] = {200, 210, 220};
  // px[0] is the top row, taken from the second stored row {1, 1, 0}: light, light, dark. px[1]
  // comes from the first stored row {0, 1, 0}.
  const uint8_t* px[2][3] = {{light, light, dark}, {dark, light, dark}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memcpy(expected.ScanLine(y) + 3 * x, px[y][x], 3);
  const tv::Bitmap second = tvtest::RandomBitmap(5, 3, 44);
  std::vector<uint8_t> bmp24;
  {
    const std::string p = dir + "/s.bmp";
    // The second stream comes from the program's own BMP writer. It is written through a
    // descriptor and read back as plain bytes.
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_TRUE(tv::WriteBmp(fd, 0, second, p));
    ::close(fd);
    bmp24 = ReadAll(p);
  }
  // Layer 1's stream is placed after layer 2's.
  const int32_t secondAt = static_cast<int32_t>(f.size());
  f.insert(f.end(), bmp24.begin(), bmp24.end());
  const int32_t firstAt = static_cast<int32_t>(f.size());
  f.insert(f.end(), bmp8.begin(), bmp8.end());
  // The size field is set only after both streams are appended, so it covers the whole file.
  SetI32(f, 260, static_cast<int32_t>(f.size()));
  TRasImage r1, r2;
  r1.Name = "eight", r1.Left = 4, r1.Width = 3, r1.Height = 2, r1.Alpha = 99;
  r2.Name = "second", r2.Top = -8, r2.Width = 5, r2.Height = 3, r2.Visible = false;
  // Each record goes into its 600-byte slot with its stream's offset and a mask offset of 0.
  tv::SerializeRasImage(r1, firstAt, 0, &f[headerSize]);
  tv::SerializeRasImage(r2, secondAt, 0, &f[headerSize + recordSize]);
  WriteAll(dir + "/other.ris", f);

  tv::TRasImageManager m;
  TRasImageList list;
  ASSERT_TRUE(m.LoadRisFile(dir + "/other.ris", list)) << m.LastError;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Name, "eight");
  EXPECT_EQ(list[0]->Left, 4);
  EXPECT_EQ(list[0]->Alpha, 99);
  EXPECT_TRUE(tvtest::SamePixels(*list[0]->Image, expected));
  EXPECT_EQ(list[1]->Name, "second");
  EXPECT_EQ(list[1]->Top, -8);
  EXPECT_FALSE(list[1]->Visible);
  EXPECT_TRUE(tvtest::SamePixels(*list[1]->Image, second));
}

TEST(RisFile, RefusalsLeaveTheListAndBusyAlone) {
  const std::string dir = tvtest::TempDir("ris_refuse");
  tv::TRasImageManager m;
  const TRasImageList project = SampleProject();
  ASSERT_TRUE(m.SaveRisFile(dir + "/good.ris", project, 0));
  std::vector<uint8_t> bad = ReadAll(dir + "/good.ris");
  // One changed letter in the identity is enough to refuse the file.
  std::memcpy(&bad[1], "RIS File Identitx", 17);
  WriteAll(dir + "/bad.ris", bad);

  TRasImageList list;
  EXPECT_FALSE(m.LoadRisFile(dir + "/missing.ris", list));
  EXPECT_FALSE(m.LoadRisFile(dir + "/bad.ris", list));
  // Neither the missing file nor the bad identity adds a layer.
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(m.Busy);
  // Busy set by hand stands for a read already running. A new load is refused and must not clear
  // the flag.
  m.Busy = true;
  EXPECT_FALSE(m.LoadRisFile(dir + "/good.ris", list));
  EXPECT_TRUE(m.Busy);  // a refused read leaves the running one's flag
  m.Busy = false;
  EXPECT_TRUE(m.LoadRisFile(dir + "/good.ris", list));
  EXPECT_EQ(list.size(), project.size());
}

TEST(RisFile, EventsCursorAndStop) {
  const std::string dir = tvtest::TempDir("ris_events");
  tv::TRasImageManager m;
  const TRasImageList project = SampleProject();
  std::vector<std::string> log;
  int cursor = 0;
  // Each progress call is logged as caption, main text, sub text, main percent and sub percent,
  // separated by "|".
  m.OnProgress = [&](const std::string& c, const std::string& main, const std::string& sub,
                     uint8_t mp, uint8_t sp) {
    log.push_back(c + "|" + main + "|" + sub + "|" + std::to_string(mp) + "|" + std::to_string(sp));
  };
  m.OnCompleted = [&](const std::string& t, int32_t ms) {
    EXPECT_GE(ms, 0);
    log.push_back(t);
  };
  // Every cursor on must be matched by an off, so the count returns to 0 even when a load stops
  // early.
  m.OnWaitCursor = [&](bool on) { cursor += on ? 1 : -1; };
  ASSERT_TRUE(m.SaveRisFile(dir + "/e.ris", project, 0));
  EXPECT_EQ(cursor, 0);
  // One progress call per layer, 3 in all, then the completion text.
  ASSERT_EQ(log.size(), 4u);
  // The sub percent for layer k of 3 is k/3 rounded: 33, then 67, then 100.
  EXPECT_EQ(log[0], "Saving RIS/RIZ File|Saving [ e.ris ] ...|33% - Top|100|33");
  EXPECT_EQ(log[1], "Saving RIS/RIZ File|Saving [ e.ris ] ...|67% - Middle \xC3\xA4|100|67");
  EXPECT_EQ(log[3], "Saving RIS/RIZ File Completed.");
  log.clear();
  TRasImageList list;
  ASSERT_TRUE(m.LoadRisFile(dir + "/e.ris", list));
  EXPECT_EQ(cursor, 0);
  ASSERT_EQ(log.size(), 4u);
  // The main text shows only the file's name, without the folder. The 255-byte layer name appears
  // in full.
  EXPECT_EQ(log[2], "Loading RIS/RIZ File|Loading [ e.ris ] ...|100% - " + std::string(255, 'n') +
                        "|100|100");
  EXPECT_EQ(log[3], "Loading RIS/RIZ File Completed.");

  // Clearing Busy from a handler stops the read after the current record.
  m.ShowProgress = true;
  m.OnProgress = [&](const std::string&, const std::string&, const std::string&, uint8_t, uint8_t) {
    // The first progress call clears Busy, so the load ends after the first record. It keeps that
    // one layer and reports failure.
    m.Busy = false;
  };
  list.clear();
  EXPECT_FALSE(m.LoadRisFile(dir + "/e.ris", list));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(cursor, 0);
  // Halves go to the even neighbour: 1/8 = 12.5% -> 12, 3/8 = 37.5% -> 38.
  TRasImageList eight;
  for (int i = 0; i < 8; ++i) eight.push_back(Layer("l" + std::to_string(i), 1, 1, false, i));
  std::vector<int> pct;
  m.OnProgress = [&](const std::string&, const std::string&, const std::string&, uint8_t,
                     uint8_t sp) { pct.push_back(sp); };
  ASSERT_TRUE(m.SaveRisFile(dir + "/8.ris", eight, 0));
  // k/8 × 100 for k = 1 to 8. The halves 62.5 and 87.5 also go to the even neighbour, 62 and 88.
  EXPECT_EQ(pct, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

// Damaged files: the reader stops with a message, keeps the layers read
// before the damage, and never crashes, hangs or over-allocates.
TEST(RisFile, DamagedFilesKeepWhatWasRead) {
  const std::string dir = tvtest::TempDir("ris_damaged");
  tv::TRasImageManager m;
  const TRasImageList project = SampleProject();
  ASSERT_TRUE(m.SaveRisFile(dir + "/good.ris", project, 0));
  const std::vector<uint8_t> good = ReadAll(dir + "/good.ris");
  // Records follow the 280-byte header at 552 bytes each, so the second starts at 832.
  const size_t rec2 = 280 + 552;  // second record
  // The offset of the second layer's image stream. The cases damage its BMP width at +18, its
  // height at +22 and its signature byte.
  const int32_t secondImage = I32(good, rec2 + 540);
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    // 0 when the damage is in the header or records that the reader checks first. 1 when the first
    // layer loads and the damage hits later.
    size_t layersKept;
  };
  // Huge or negative counts and sizes must be refused before anything is allocated. A header size
  // of 100 is smaller than the 280 the fields need, and offsets of 20 and 300 point inside the
  // header and the first record.
  const Case cases[] = {
      {"count 2^31-1", [](auto& d) { SetI32(d, 272, 0x7FFFFFFF); }, 0},
      {"count negative", [](auto& d) { SetI32(d, 272, -1); }, 0},
      {"header size 100", [](auto& d) { SetI32(d, 264, 100); }, 0},
      {"header size negative", [](auto& d) { SetI32(d, 264, -280); }, 0},
      {"record size 0", [](auto& d) { SetI32(d, 268, 0); }, 0},
      {"record size negative", [](auto& d) { SetI32(d, 268, -552); }, 0},
      {"header size past the end", [](auto& d) { SetI32(d, 264, 0x7FFFFFFF); }, 0},
      {"offset into the header", [=](auto& d) { SetI32(d, rec2 + 540, 20); }, 1},
      {"offset into the records", [=](auto& d) { SetI32(d, rec2 + 540, 300); }, 1},
      {"offset negative", [=](auto& d) { SetI32(d, rec2 + 540, -5); }, 1},
      {"offset past the end", [=](auto& d) { SetI32(d, rec2 + 540, 0x7FFFFFF0); }, 1},
      {"mask offset past the end", [=](auto& d) { SetI32(d, 280 + 544, 0x7FFFFFF0); }, 1},
      {"stream width 2^30", [=](auto& d) { SetI32(d, secondImage + 18, 1 << 30); }, 1},
      {"stream height 2^30", [=](auto& d) { SetI32(d, secondImage + 22, 1 << 30); }, 1},
      {"stream stride lie (negative width)", [=](auto& d) { SetI32(d, secondImage + 18, -7); }, 1},
      {"stream not a bitmap", [=](auto& d) { d[secondImage] = 'X'; }, 1},
      {"truncated in the second stream", [=](auto& d) { d.resize(secondImage + 30); }, 1},
      {"truncated in the records", [](auto& d) { d.resize(280 + 552 + 100); }, 0},
      {"truncated header", [](auto& d) { d.resize(100); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy of the good file.
    std::vector<uint8_t> d = good;
    c.damage(d);
    WriteAll(dir + "/d.ris", d);
    TRasImageList list;
    EXPECT_FALSE(m.LoadRisFile(dir + "/d.ris", list));
    // Every failure message names the file.
    EXPECT_NE(m.LastError.find("d.ris"), std::string::npos) << m.LastError;
    EXPECT_EQ(list.size(), c.layersKept) << m.LastError;
    // Busy is false again after every failed load.
    EXPECT_FALSE(m.Busy);
  }
}

// A failed save leaves the previous file as it was and no stray file.
TEST(RisFile, FailedSaveKeepsThePreviousFile) {
  const std::string dir = tvtest::TempDir("ris_atomic");
  tv::TRasImageManager m;
  TRasImageList small;
  small.push_back(Layer("small", 4, 4, false, 1));
  ASSERT_TRUE(m.SaveRisFile(dir + "/p.ris", small, 0));
  const std::vector<uint8_t> before = ReadAll(dir + "/p.ris");
  TRasImageList big;
  // A 300 by 300 image with a mask makes a file far above the 64 KB limit set below.
  big.push_back(Layer("big", 300, 300, true, 2));
  // Writes beyond 64 KB fail with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit lim = old;
  lim.rlim_cur = 64 * 1024;
  // Only the soft limit is lowered. It is restored before any assertion so that later reads and
  // tests are not affected.
  setrlimit(RLIMIT_FSIZE, &lim);
  const bool saved = m.SaveRisFile(dir + "/p.ris", big, 0);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_NE(m.LastError.find("p.ris"), std::string::npos) << m.LastError;
  // The earlier file is byte for byte unchanged.
  EXPECT_EQ(ReadAll(dir + "/p.ris"), before);
  size_t files = 0;
  // Only p.ris remains, so no partial or temporary file is left in the folder.
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(RisFile, ReaderOverMemoryMatchesTheFileReader) {
  const std::string dir = tvtest::TempDir("ris_memory");
  tv::TRasImageManager m;
  const TRasImageList project = SampleProject();
  ASSERT_TRUE(m.SaveRisFile(dir + "/p.ris", project, 0));
  const std::vector<uint8_t> d = ReadAll(dir + "/p.ris");
  // The same saved bytes are read from memory, not from a path, and must give the same layers.
  tv::MemorySource src(d.data(), d.size());
  TRasImageList list;
  m.Busy = true;  // the reader checks it after each record, as the file reader does
  ASSERT_TRUE(tv::ReadRisLayers(m, src, "p.ris", list));
  ExpectSameLayers(list, project);
}

// The sample beside the program: every layer stores its picture's mean
// colour (the status bar and Rectangle mode show it), and loading keeps it.
TEST(RisFile, TheSampleProjectStoresMeanColours) {
  tv::TRasImageManager m;
  TRasImageList list;
  // TOLLVANE_BINARY_DIR is the build folder where the sample project lies.
  ASSERT_TRUE(m.LoadRisFile(std::string(TOLLVANE_BINARY_DIR) + "/sample.ris", list)) << m.LastError;
  ASSERT_FALSE(list.empty());
  for (const auto& layer : list) {
    SCOPED_TRACE(layer->Name);
    tv::PixelBGR mean{};
    // The mean is computed again from the loaded pixels and must equal the stored colour.
    tv::GetAverageColor(*layer->Image, mean);
    EXPECT_EQ(layer->AverageColor, mean);
    // An all-zero colour would also result if the field were never filled, so it is ruled out.
    EXPECT_NE(layer->AverageColor, tv::PixelBGR{});
  }
}

}  // namespace
