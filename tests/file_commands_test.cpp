// The file commands' decisions: recent list order and pruning, the picture of
// the current page, the names the dialogs settle on, Open's append or
// release, drops and scanned pictures.
#include "model/document/file_commands.h"

#include <gtest/gtest.h>

#include "engine/pixel_rules.h"
#include "model/codecs/raster_manager.h"
#include "model/document/ras_image_manager.h"
#include "model/io/decode_budget.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::RandomBitmap;
using tvtest::SamePixels;
using tvtest::SolidBitmap;

namespace {

TRasImageManager mgr;

std::unique_ptr<TRasImage> Layer(const std::string& name, Bitmap pixels, int32_t left = 0,
                                 int32_t top = 0) {
  auto r = mgr.CreateImageFromBitmap(name, &pixels);
  r->Left = left;
  r->Top = top;
  return r;
}

std::string Names(const TRasImageList& list) {
  std::string s;
  for (const auto& l : list) s += (s.empty() ? "" : ",") + l->Name;
  return s;
}

void Touch(const std::string& path) { tvtest::WriteAll(path, {1}); }

TEST(RecentFiles, OrderSwapAndLimit) {
  const std::string dir = tvtest::TempDir("recent_order");
  RecentFiles recent;
  for (const char* n : {"A", "B", "C"}) Touch(dir + "/" + n);
  recent.Add(dir + "/A");
  recent.Add(dir + "/B");
  recent.Add(dir + "/C");
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{dir + "/C", dir + "/B", dir + "/A"}));
  // [C, B, A]: opening A swaps it with the first; the middle keeps its place.
  recent.Add(dir + "/A");
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{dir + "/A", dir + "/B", dir + "/C"}));
  // Already first, in another case: nothing changes.
  recent.Add(dir + "/a");
  EXPECT_EQ(recent.Entries().size(), 3u);
  EXPECT_EQ(recent.Entries()[0], dir + "/A");
  // A file that does not exist is not added.
  recent.Add(dir + "/missing");
  EXPECT_EQ(recent.Entries().size(), 3u);
  // Ten at most: the oldest fall off the end.
  for (int i = 0; i < 12; ++i) {
    Touch(dir + "/f" + std::to_string(i));
    recent.Add(dir + "/f" + std::to_string(i));
  }
  ASSERT_EQ(recent.Entries().size(), RecentFiles::kMaxRecent);
  EXPECT_EQ(recent.Entries().front(), dir + "/f11");
  EXPECT_EQ(recent.Entries().back(), dir + "/f2");
}

TEST(RecentFiles, PruneDropsDeletedFilesAndTellsListeners) {
  const std::string dir = tvtest::TempDir("recent_prune");
  RecentFiles recent;
  for (const char* n : {"A", "B", "C"}) {
    Touch(dir + "/" + n);
    recent.Add(dir + "/" + n);
  }
  int calls = 0;
  const int id = recent.AddListener([&] { ++calls; });
  std::remove((dir + "/B").c_str());
  recent.Prune();
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{dir + "/C", dir + "/A"}));
  EXPECT_EQ(calls, 1);
  recent.RemoveListener(id);
  recent.Prune();
  EXPECT_EQ(calls, 1);
  // Entries from the settings file: duplicates and blanks dropped, ten at most.
  std::vector<std::string> stored{"/x/1", "", "/X/1"};
  for (int i = 2; i < 20; ++i) stored.push_back("/x/" + std::to_string(i));
  recent.Assign(stored);
  EXPECT_EQ(recent.Entries().size(), 10u);
  EXPECT_EQ(recent.Entries()[1], "/x/2");
}

// A layer with a transparent colour, an opacity and a mask, so that every
// rule of the "Active Layer" picture shows.
TRasImageList ActiveLayerProject() {
  TRasImageList list;
  Bitmap img = RandomBitmap(37, 23, 5);
  // One transparent pixel.
  uint8_t* p = img.ScanLine(3) + 3 * 4;
  p[0] = 1, p[1] = 2, p[2] = 3;
  auto layer = Layer("Sky", img, 50, 60);
  layer->TransparentColor = RGBColor(3, 2, 1);
  layer->Alpha = 128;
  *layer->Mask = RandomBitmap(37, 23, 9);
  list.push_back(Layer("Top", SolidBitmap(10, 10, clBlack)));
  list.push_back(std::move(layer));
  return list;
}

TEST(RenderCurrentPage, ActiveLayerIsTheLayersOwnPicturePixelForPixel) {
  TRasImageList list = ActiveLayerProject();
  PageState s;
  s.Page = FramePage::ActiveLayer;
  s.ActiveIndex = 1;
  s.CanvasFillColor = RGBColor(200, 100, 50);
  Bitmap out;
  ASSERT_TRUE(RenderCurrentPage(list, s, out));
  Bitmap expected = *list[1]->Image;
  uint8_t* e = expected.ScanLine(3) + 3 * 4;
  e[0] = 50, e[1] = 100, e[2] = 200;  // the transparent pixel shows the fill
  EXPECT_TRUE(SamePixels(out, expected, "image tab"));

  // Each channel tab keeps one channel of that picture.
  for (auto [tab, keep] :
       {std::pair{ActLyrTab::Red, 2}, {ActLyrTab::Green, 1}, {ActLyrTab::Blue, 0}}) {
    s.Tab = tab;
    ASSERT_TRUE(RenderCurrentPage(list, s, out));
    Bitmap channel = expected;
    for (int y = 0; y < channel.Height(); ++y)
      for (int x = 0; x < channel.Width(); ++x)
        for (int c = 0; c < 3; ++c)
          if (c != keep) channel.ScanLine(y)[3 * x + c] = 0;
    EXPECT_TRUE(SamePixels(out, channel, "channel tab " + std::to_string(keep)));
  }

  // With "Preview Mask Result" the opacity and mask blend it onto the fill.
  s.Tab = ActLyrTab::Image;
  s.PreviewMask = true;
  ASSERT_TRUE(RenderCurrentPage(list, s, out));
  const PixelBGR src = PixelAt(*list[1]->Image, 10, 10);
  const PixelBGR m = PixelAt(*list[1]->Mask, 10, 10);
  const PixelBGR got = PixelAt(out, 10, 10);
  const uint8_t fillB = 50;
  const long n = long{src.B} * m.B * 128 + long{fillB} * (65025 - long{m.B} * 128);
  EXPECT_EQ(got.B, static_cast<uint8_t>((n + 32512) / 65025));

  // The mask tab is the mask itself; nothing without one.
  s.Tab = ActLyrTab::Mask;
  ASSERT_TRUE(RenderCurrentPage(list, s, out));
  EXPECT_TRUE(SamePixels(out, *list[1]->Mask, "mask tab"));
  list[1]->Mask->Release();
  EXPECT_FALSE(RenderCurrentPage(list, s, out));
  s.ActiveIndex = 5;
  s.Tab = ActLyrTab::Image;
  EXPECT_FALSE(RenderCurrentPage(list, s, out));
}

TEST(RenderCurrentPage, AllLayersIsTheVisibleStackOnTheWorkCanvas) {
  TRasImageList list;
  list.push_back(Layer("red", SolidBitmap(4, 4, RGBColor(255, 0, 0)), 2, 0));
  list.push_back(Layer("blue", SolidBitmap(8, 4, RGBColor(0, 0, 255))));
  PageState s;
  s.WorkCanvas = {10, 5};
  s.CanvasFillColor = clWhite;
  Bitmap out;
  ASSERT_TRUE(RenderCurrentPage(list, s, out));
  EXPECT_EQ(out.Width(), 10);
  EXPECT_EQ(PixelAt(out, 3, 0), ColorToPixel(RGBColor(255, 0, 0)));
  EXPECT_EQ(PixelAt(out, 0, 0), ColorToPixel(RGBColor(0, 0, 255)));
  EXPECT_EQ(PixelAt(out, 9, 4), ColorToPixel(clWhite));
  list[0]->Visible = false;
  ASSERT_TRUE(RenderCurrentPage(list, s, out));
  EXPECT_EQ(PixelAt(out, 3, 0), ColorToPixel(RGBColor(0, 0, 255)));
  TRasImageList none;
  EXPECT_FALSE(RenderCurrentPage(none, s, out));
}

TEST(ExportNames, SuffixProposalAndExtension) {
  PageState s;
  EXPECT_EQ(ExportSuffix(s), "");
  s.Page = FramePage::ActiveLayer;
  const std::pair<ActLyrTab, const char*> suffixes[] = {{ActLyrTab::Image, "_Act"},
                                                        {ActLyrTab::Mask, "_Msk"},
                                                        {ActLyrTab::Red, "_Red"},
                                                        {ActLyrTab::Green, "_Green"},
                                                        {ActLyrTab::Blue, "_Blue"}};
  for (auto [tab, suffix] : suffixes) {
    s.Tab = tab;
    EXPECT_EQ(ExportSuffix(s), suffix);
  }
  EXPECT_EQ(ProposedExportName("/home/u/pics", "Sky", "_Green"), "/home/u/pics/Sky_Green");
  EXPECT_EQ(ProposedExportName("/home/u/", "sky.old", "_Act"), "/home/u/sky_Act");
  EXPECT_EQ(ProposedExportName("", "Sky", ""), "Sky");

  struct Case {
    const char* chosen;
    int filter;
    const char* result;
  } cases[] = {
      {"/t/out", 2, "/t/out.jpg"},     {"/t/out", 1, "/t/out.bmp"},
      {"/t/out", 3, "/t/out.gif"},     {"/t/out.JPG", 1, "/t/out.JPG"},
      {"/t/out.gif", 2, "/t/out.gif"}, {"/t/out.2024", 2, "/t/out.2024.jpg"},
      {"/t.d/out", 1, "/t.d/out.bmp"}, {"/t/out", 4, "/t/out.png"},
      {"/t/out", 5, "/t/out.tif"},     {"/t/out.TIFF", 2, "/t/out.TIFF"},
      {"/t/out.Png", 5, "/t/out.Png"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportFileName(c.chosen, c.filter), c.result) << c.chosen;

  EXPECT_EQ(ProjectSaveName("/p/a", 1), "/p/a.ris");
  EXPECT_EQ(ProjectSaveName("/p/a.RIS", 1), "/p/a.RIS");
  EXPECT_EQ(ProjectSaveName("/p/a.riz", 1), "/p/a.ris");
  EXPECT_EQ(ProjectSaveName("/p/a.ris", 2), "/p/a.riz");
  EXPECT_EQ(ProjectSaveName("/p/a.v2", 2), "/p/a.v2.riz");
  EXPECT_EQ(FolderOf("/p/q/a.ris"), "/p/q");
  EXPECT_EQ(FolderOf("/a.ris"), "/");

  // Nothing to export without an active layer or without its mask.
  TRasImageList list;
  list.push_back(Layer("Sky", SolidBitmap(2, 2, clWhite)));
  s.ActiveIndex = 0;
  s.Tab = ActLyrTab::Mask;
  EXPECT_FALSE(CanExport(list, s));  // no mask
  s.Tab = ActLyrTab::Green;
  EXPECT_TRUE(CanExport(list, s));
  s.ActiveIndex = -1;
  EXPECT_FALSE(CanExport(list, s));
}

TEST(ExportNames, GreenTabExportWritesOnlyTheGreenChannel) {
  const std::string dir = tvtest::TempDir("export_green");
  TRasImageList list;
  list.push_back(Layer("Sky", RandomBitmap(9, 6, 3)));
  PageState s;
  s.Page = FramePage::ActiveLayer;
  s.Tab = ActLyrTab::Green;
  s.ActiveIndex = 0;
  const std::string name =
      ExportFileName(ProposedExportName(dir, list[0]->Name, ExportSuffix(s)), 1);
  EXPECT_EQ(name, dir + "/Sky_Green.bmp");
  Bitmap out;
  ASSERT_TRUE(RenderCurrentPage(list, s, out));
  ASSERT_TRUE(SaveRaster(name, out));
  Bitmap back;
  ASSERT_TRUE(LoadRaster(name, back));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const PixelBGR p = PixelAt(back, x, y);
      ASSERT_EQ(p, (PixelBGR{0, PixelAt(*list[0]->Image, x, y).G, 0})) << x << "," << y;
    }
}

TEST(DialogFilters, PipeListsBecomeOneEntryPerPair) {
  EXPECT_EQ(
      DialogFilters("RIS/RIZ file(*.RIS, *.RIZ)|*.ris;*riz| All(*.*)|*.*"),
      (std::vector<std::string>{"RIS/RIZ file(*.RIS, *.RIZ) (*.ris *riz)", "All(*.*) (*.*)"}));
  EXPECT_EQ(DialogFilters("Windows Bitmap(*.bmp)|*.bmp|JPEG(*.jpg)|*.jpg|GIF(*.gif)|*.gif").size(),
            3u);
  EXPECT_TRUE(DialogFilters("").empty());
}

class OpenProject : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tvtest::TempDir("open_project");
    TRasImageList p;
    p.push_back(Layer("P1", SolidBitmap(30, 20, clWhite), 5, 5));
    p.push_back(Layer("P2", SolidBitmap(10, 10, clBlack)));
    ris_ = dir_ + "/p.ris";
    ASSERT_TRUE(mgr.SaveRis(ris_, p, 0));
    bmp_ = dir_ + "/photo.bmp";
    ASSERT_TRUE(SaveRaster(bmp_, SolidBitmap(6, 4, RGBColor(1, 2, 3))));
  }
  std::string dir_, ris_, bmp_;
};

TEST_F(OpenProject, NoToTheReleaseQuestionAppendsBelowYesReplaces) {
  TRasImageList list;
  list.push_back(Layer("Old", SolidBitmap(4, 4, clWhite)));
  RecentFiles recent;
  OpenOutcome o = OpenProjectFiles(mgr, list, {ris_}, false, &recent);
  EXPECT_FALSE(o.WasEmpty);
  EXPECT_FALSE(o.CanvasChanged);
  EXPECT_EQ(o.Loaded, 1);
  EXPECT_EQ(Names(list), "Old,P1,P2");
  EXPECT_EQ(recent.Entries(), std::vector<std::string>{ris_});

  o = OpenProjectFiles(mgr, list, {ris_, bmp_}, true, &recent);
  EXPECT_EQ(Names(list), "P1,P2");  // the picture is no project: skipped
  // Only what loaded is offered again: the skipped picture is not.
  EXPECT_EQ(recent.Entries(), std::vector<std::string>{ris_});

  // Into an empty project the canvas takes the layers' bounds.
  TRasImageList empty;
  o = OpenProjectFiles(mgr, empty, {ris_}, false, nullptr);
  EXPECT_TRUE(o.CanvasChanged);
  EXPECT_EQ(o.WorkCanvas.Width, 35);
  EXPECT_EQ(o.WorkCanvas.Height, 25);

  // A file that cannot be read leaves a message and the list as it was.
  tvtest::WriteAll(dir_ + "/bad.ris", {1, 2, 3});
  o = OpenProjectFiles(mgr, empty, {dir_ + "/bad.ris"}, false, nullptr);
  EXPECT_EQ(o.Loaded, 0);
  EXPECT_FALSE(o.Error.empty());
}

TEST_F(OpenProject, DroppingAProjectAndAPictureLoadsOneAndImportsTheOtherOnTop) {
  TRasImageList list;
  DropOutcome d = DropFiles(mgr, list, {ris_, bmp_});
  EXPECT_EQ(d.Taken, 2);
  EXPECT_EQ(Names(list), "photo,P1,P2");
  EXPECT_EQ(d.ActiveIndex, 2);
  // Long paths are fine; failures are reported and nothing is taken.
  const std::string longName(300, 'x');
  d = DropFiles(mgr, list, {dir_ + "/" + longName + ".bmp"});
  EXPECT_EQ(d.Taken, 0);
  EXPECT_EQ(d.ActiveIndex, -1);
  EXPECT_FALSE(d.Error.empty());
}

// A load the decode budget refuses is asked about. The project's first layer
// (1,840 bytes) fits a 2,000-byte budget, its second (320 more) does not:
// No leaves the list as it was (the read's first layer goes too), Yes loads
// the whole project and the budget is back afterwards.
TEST_F(OpenProject, ALoadOverTheDecodeBudgetAsksAndYesLoadsIt) {
  struct Budget {
    Budget() { SetDecodeBudget(2000); }
    ~Budget() { SetDecodeBudget(0); }
  } budget;
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    TRasImageList list;
    list.push_back(Layer("Old", SolidBitmap(4, 4, clWhite)));
    std::vector<std::pair<std::string, uint64_t>> asked;
    const auto ask = [&](const std::string& path, uint64_t need) {
      asked.emplace_back(path, need);
      return yes;
    };
    const OpenOutcome o = OpenProjectFiles(mgr, list, {ris_}, false, nullptr, ask);
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, uint64_t>>{{ris_, 2160}}));
    EXPECT_EQ(Names(list), yes ? "Old,P1,P2" : "Old");
    EXPECT_EQ(o.Error.empty(), yes) << o.Error;
    EXPECT_EQ(DecodeBudget(), 2000u);
    // Dropped, the same file asks the same question, and No keeps the
    // budget's message rather than trying the project as a picture.
    asked.clear();
    const DropOutcome d = DropFiles(mgr, list, {ris_}, ask);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(d.Taken, yes ? 1 : 0);
    if (!yes) {
      EXPECT_NE(d.Error.find("decode budget"), std::string::npos) << d.Error;
    }
    mgr.FreeImageList(list);
  }

  // Not asked: a damaged file, a load without a question (batch mode, the
  // thumbnailer), a need beyond the machine's memory.
  int questions = 0;
  const auto count = [&](const std::string&, uint64_t) { return ++questions, true; };
  TRasImageList list;
  tvtest::WriteAll(dir_ + "/bad.ris", {1, 2, 3});
  EXPECT_FALSE(LoadOverBudget(
      mgr, list, "bad.ris", [&] { return mgr.LoadRis(dir_ + "/bad.ris", list); }, count));
  EXPECT_FALSE(OpenProjectFiles(mgr, list, {ris_}, false, nullptr).Error.empty());
  EXPECT_FALSE(LoadOverBudget(
      mgr, list, "huge",
      [] { return FileResult::Fail(ReserveDecodeBytes(PhysicalMemoryBytes() + 1)); }, count));
  EXPECT_EQ(questions, 0);
  mgr.FreeImageList(list);

  // A retry that needs more still (a later layer) asks again, with the
  // larger need.
  std::vector<uint64_t> needs;
  const FileResult r = LoadOverBudget(
      mgr, list, "growing",
      [] {
        DecodeBudgetScope scope;
        for (uint64_t part : {3000, 1000})
          if (std::string why = ReserveDecodeBytes(part); !why.empty())
            return FileResult::Fail(why);
        return FileResult{};
      },
      [&](const std::string&, uint64_t need) { return needs.push_back(need), true; });
  EXPECT_TRUE(r);
  EXPECT_EQ(needs, (std::vector<uint64_t>{3000, 4000}));
  EXPECT_EQ(DecodeBudget(), 2000u);
}

// The question's amount never understates: gigabytes of 2^30 bytes rounded
// up, a decimal below ten.
TEST(LoadOverBudget, MemoryAmountIsRoundedUp) {
  constexpr uint64_t kGB = uint64_t{1} << 30;
  const std::pair<uint64_t, const char*> cases[] = {
      {1, "0.1 GB"},           {kGB, "1.0 GB"},
      {kGB + 1, "1.1 GB"},     {9 * kGB, "9.0 GB"},
      {10 * kGB - 1, "10 GB"}, {10 * kGB, "10 GB"},
      {10 * kGB + 1, "11 GB"}, {UINT64_MAX, "17179869184 GB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(MemoryAmountText(bytes), text) << bytes;
}

TEST(ReleaseAndAcquire, ReleaseEmptiesEverythingScansGoToTheBottom) {
  TRasImageList list;
  list.push_back(Layer("a", SolidBitmap(2, 2, clWhite)));
  list.push_back(Layer("b", SolidBitmap(2, 2, clWhite)));
  list.push_back(Layer("c", SolidBitmap(2, 2, clWhite)));
  ASSERT_TRUE(AddAcquiredImage(mgr, list, SolidBitmap(64, 48, clBlack)));
  EXPECT_EQ(Names(list), "a,b,c,New_3");
  EXPECT_EQ(list[3]->Image->Width(), 64);
  EXPECT_FALSE(AddAcquiredImage(mgr, list, Bitmap()));

  TRasImage undo, brush;
  *undo.Image = SolidBitmap(3, 3, clWhite);
  *brush.Mask = SolidBitmap(3, 3, clWhite);
  ReleaseAll(mgr, list, {&undo, &brush, nullptr});
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(IsEmptyBitmap(undo.Image.get()));
  EXPECT_TRUE(IsEmptyBitmap(brush.Mask.get()));
}

}  // namespace
