// The undo history: every kind of change taken back and given again to the
// last pixel and property, the redo branch, the budget, identity across
// reorders and renames, and what clears it.
#include "model/document/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "engine/painter.h"
#include "model/document/layer_commands.h"
#include "model/document/layer_geometry.h"
#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;

namespace {

// Shared by the cases that create, duplicate, trash or collapse layers.
TRasImageManager mgr;

// Built without the manager: random pixels from the seed, a mask from seed + 7 so it differs from
// the image, and an offset of (3 * seed, seed), e.g. seed 2 gives (6, 2).
std::unique_ptr<TRasImage> Layer(const std::string& name, int32_t w, int32_t h, uint32_t seed,
                                 bool mask) {
  auto l = std::make_unique<TRasImage>();
  l->Name = name;
  l->Image = std::make_unique<Bitmap>(tvtest::RandomBitmap(w, h, seed));
  if (mask) l->Mask = std::make_unique<Bitmap>(tvtest::RandomBitmap(w, h, seed + 7));
  l->Width = w;
  l->Height = h;
  l->Left = static_cast<int32_t>(seed) * 3;
  l->Top = static_cast<int32_t>(seed);
  return l;
}

// The pixel format byte followed by every row, stride padding included; a null bitmap gives an
// empty vector, which differs from any present bitmap.
std::vector<uint8_t> Pixels(const Bitmap* b) {
  std::vector<uint8_t> v;
  if (!b) return v;
  v.push_back(static_cast<uint8_t>(b->GetPixelFormat()));
  for (int32_t y = 0; y < b->Height(); ++y)
    v.insert(v.end(), b->ScanLine(y), b->ScanLine(y) + b->Stride());
  return v;
}

// Everything a user could see of the project, layers by identity.
struct Snap {
  // One layer as seen by the user, keyed by Uid so a comparison catches a layer replaced by an
  // equal-looking copy.
  struct L {
    uint64_t Uid;
    std::string Name, FileName;
    int32_t Left, Top, Width, Height;
    int16_t Angle;
    uint8_t Alpha;
    TColor Transparent;
    bool Visible, HasImage, HasMask;
    std::vector<uint8_t> Image, Mask;
    bool operator==(const L&) const = default;
  };
  std::vector<L> Layers;
  int Active;
  TWorkCanvas Canvas;
  bool operator==(const Snap&) const = default;
};

// Layers are taken in document order, so a reorder changes the snapshot.
Snap Take(const Project& doc) {
  Snap s;
  for (const auto& l : doc.Layers())
    s.Layers.push_back({l->Uid, l->Name, l->FileName, l->Left, l->Top, l->Width, l->Height,
                        l->Angle, l->Alpha, l->TransparentColor, l->Visible, l->Image != nullptr,
                        l->Mask != nullptr, Pixels(l->Image.get()), Pixels(l->Mask.get())});
  s.Active = doc.ActiveIndex();
  s.Canvas = doc.WorkCanvas();
  return s;
}

// Three layers over more than one tile; the middle one has a mask, the last
// is hidden (not "checked").
struct Doc {
  Project doc;
  // Declared after doc, so the document exists when the history is built from it.
  History history{doc};
  Doc() {
    doc.AddLayer(Layer("top", 150, 90, 1, false));
    doc.AddLayer(Layer("big07", 200, 140, 2, true));
    doc.AddLayer(Layer("low", 70, 50, 3, false));
    doc.Layer(2)->Visible = false;
    doc.SetActiveIndex(1);
    // Cleared so building the document is no step; each test starts with no history.
    history.Clear();
  }
  TRasImage& L(int i) { return *doc.Layer(i); }
  // A stroke: stamps of 20 x 20 along a diagonal, each announced first.
  void Stroke(int index, bool mask, uint8_t value) {
    // Eight 20 x 20 stamps, the last at (119, 77) to (139, 97); min() clips them on smaller
    // layers. Each rect is announced before its bytes change, and only the first byte of each
    // pixel is written, with value + x wrapping at 256.
    history.Begin("Spray Paint");
    TRasImage& l = L(index);
    Bitmap& b = mask ? *l.Mask : *l.Image;
    for (int i = 0; i < 8; ++i) {
      const TRect r{i * 17, i * 11, i * 17 + 20, i * 11 + 20};
      history.TouchRect(l, mask, r);
      for (int32_t y = r.Top; y < std::min(r.Bottom, b.Height()); ++y)
        for (int32_t x = r.Left; x < std::min(r.Right, b.Width()); ++x)
          b.ScanLine(y)[x * 3] = static_cast<uint8_t>(value + x);
    }
    history.End();
  }
  // Tells the document its list changed, then adopts the active index the command returned when it
  // is not negative.
  void Apply(const LayerCommandResult& r) {
    doc.LayersEdited();
    if (r.ActiveIndex >= 0) doc.SetActiveIndex(r.ActiveIndex);
  }
};

using Change = std::function<void(Doc&)>;

struct Case {
  const char* Name;
  Change Run;
  // Lets the test output name a parameter by its case name.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }
};

// Every kind of change the editor records, each made the way its command
// makes it: inside a step its command opens, or by the document alone.
const Case kCases[] = {
    {"Stroke", [](Doc& d) { d.Stroke(1, false, 9); }},
    {"MaskStroke", [](Doc& d) { d.Stroke(1, true, 200); }},
    {"Fill",
     [](Doc& d) {
       d.history.Begin("Fill");
       d.history.TouchLayer(d.L(0));
       // Layer 0 is 150 x 90, so column 100 of rows 70 to 79 lies inside it.
       for (int32_t y = 70; y < 80; ++y) d.L(0).Image->ScanLine(y)[100] = 1;
       d.history.End();
     }},
    {"ClearImage",
     [](Doc& d) {
       d.history.Begin("Clear Image");
       d.history.TouchLayer(d.L(1));
       d.Apply(ClearLayerImage(d.doc.Layers(), 1, RGBColor(1, 2, 3)));
       d.history.End();
     }},
    {"Move",
     [](Doc& d) {
       d.history.Begin("Move big07");
       TranslateLayer(d.L(1), 13, -4);
       // No Touch call here: the document announces the property change itself.
       d.doc.LayerPropertiesChanged(1);
       d.history.End();
     }},
    {"Crop",
     [](Doc& d) {
       d.history.Begin("Crop");
       d.history.TouchLayer(d.L(1));
       // The crop rect is in canvas coordinates: an 80 x 72 area starting 10 right and 5 down from
       // the layer's corner.
       CropLayer(d.L(1), {d.L(1).Left + 10, d.L(1).Top + 5, d.L(1).Left + 90, d.L(1).Top + 77});
       d.history.End();
     }},
    {"Rotate",
     [](Doc& d) {
       d.history.Begin("Rotate");
       d.history.TouchLayer(d.L(1));
       RotateLayer(d.L(1), 30);
       d.history.End();
     }},
    {"Resize",
     [](Doc& d) {
       TRasPainter painter;
       d.history.Begin("Resize");
       d.history.TouchLayer(d.L(1));
       ResizeLayer(d.L(1), 77, 33, ResizeFit::Stretch, painter);
       d.history.End();
     }},
    {"CanvasSize",
     [](Doc& d) {
       d.history.Begin("Canvas Size");
       // SetCanvasArea writes the new size into c, which then becomes the work canvas.
       CanvasSize c{d.doc.WorkCanvas().wWidth, d.doc.WorkCanvas().wHeight};
       SetCanvasArea(d.doc.Layers(), {5, 6}, 99, 88, c);
       d.doc.SetWorkCanvas({c.Width, c.Height});
       d.history.End();
     }},
    {"NewLayer",
     [](Doc& d) {
       d.history.Begin("New Image");
       CanvasSize c{d.doc.WorkCanvas().wWidth, d.doc.WorkCanvas().wHeight};
       d.Apply(NewImage(mgr, d.doc.Layers(), 1, 30, 20, RGBColor(9, 9, 9), c));
       d.history.End();
     }},
    {"Duplicate",
     [](Doc& d) {
       d.history.Begin("Duplicate Image");
       d.Apply(DuplicateLayers(mgr, d.doc.Layers(), 1, LayerScope::Checked));
       d.history.End();
     }},
    {"DeleteChecked",
     [](Doc& d) {
       d.history.Begin("Trash Image");
       // Trashed layers go into the history's keep list so an undo can bring them back.
       d.Apply(TrashImages(mgr, d.doc.Layers(), 1, LayerScope::Checked, d.history.KeepList()));
       d.history.End();
     }},
    {"DeleteByDocument", [](Doc& d) { d.doc.RemoveLayer(0); }},
    {"Reorder", [](Doc& d) { d.doc.MoveLayer(2, 0); }},
    {"MoveActiveLayer",
     [](Doc& d) {
       d.history.Begin("Move To Last");
       d.Apply(MoveActiveLayer(d.doc.Layers(), 1, LayerMove::ToLast));
       d.history.End();
     }},
    {"Collapse",
     [](Doc& d) {
       d.history.Begin("Collapse All");
       d.Apply(CollapseLayers(mgr, d.doc.Layers(), false, {120, 80}, RGBColor(0, 0, 0),
                              d.history.KeepList()));
       d.history.End();
     }},
    {"NewMask",
     [](Doc& d) {
       d.history.Begin("New Mask");
       // Every layer's mask is announced, since the Checked scope may give masks to several
       // layers.
       for (const auto& l : d.doc.Layers()) d.history.TouchLayer(*l, History::kMask);
       d.Apply(NewMask(d.doc.Layers(), 1, LayerScope::Checked));
       d.history.End();
     }},
    {"LoadMaskReplacing",
     [](Doc& d) {
       d.history.Begin("Load Mask");
       d.history.TouchLayer(d.L(1), History::kMask);
       d.L(1).Mask = std::make_unique<Bitmap>(tvtest::RandomBitmap(200, 140, 99));
       d.history.End();
     }},
    {"TrashMask",
     [](Doc& d) {
       d.history.Begin("Trash Mask");
       d.history.TouchLayer(d.L(1), History::kMask);
       d.Apply(TrashMasks(d.doc.Layers(), 1, LayerScope::Active));
       d.history.End();
     }},
    {"Opacity", [](Doc& d) { d.doc.SetOpacity(1, 40); }},
    {"Visibility", [](Doc& d) { d.doc.SetVisible(2, true); }},
    {"TransparentColour",
     [](Doc& d) {
       d.history.Begin("Transparent Color");
       // No Touch call: the test expects End alone to record the property change.
       d.L(0).TransparentColor = RGBColor(1, 2, 3);
       d.history.End();
     }},
    {"Rename",
     [](Doc& d) {
       d.history.Begin("Rename");
       d.L(1).Name = "renamed";
       d.history.End();
     }},
};

class EveryStep : public ::testing::TestWithParam<Case> {};

TEST_P(EveryStep, UndoAndRedoGiveBackTheExactProject) {
  Doc d;
  const Snap before = Take(d.doc);
  GetParam().Run(d);
  const Snap after = Take(d.doc);
  // Guards against a case that changes nothing and would pass the equality checks trivially.
  ASSERT_FALSE(after == before) << "the change changed nothing";
  ASSERT_TRUE(d.history.CanUndo());
  ASSERT_TRUE(d.history.Undo());
  EXPECT_TRUE(Take(d.doc) == before);
  EXPECT_FALSE(d.history.CanUndo());
  ASSERT_TRUE(d.history.Redo());
  EXPECT_TRUE(Take(d.doc) == after);
  // And once more: the stored state survives being swapped twice.
  ASSERT_TRUE(d.history.Undo());
  EXPECT_TRUE(Take(d.doc) == before);
  ASSERT_TRUE(d.history.Redo());
  EXPECT_TRUE(Take(d.doc) == after);
  // Each case must make exactly one step.
  EXPECT_EQ(d.history.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(History, EveryStep, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(History, StepsKeepOnlyWhatChanged) {
  Doc d;
  // The full pixel size of the 200 x 140 layer, the yardstick for the steps below.
  const size_t layerBytes = d.L(1).Image->Stride() * d.L(1).Image->Height();
  d.doc.SetOpacity(1, 10);
  // Ends the open property step, so the next command starts a new one.
  d.history.Close();
  EXPECT_LT(d.history.Bytes(), 1024u);
  const size_t afterOpacity = d.history.Bytes();
  // A short stroke in a corner: a few tiles, not the layer.
  d.history.Begin("Spray Paint");
  d.history.TouchRect(d.L(1), false, {0, 0, 10, 10});
  // One byte flipped inside the announced 10 x 10 corner.
  d.L(1).Image->ScanLine(3)[3] ^= 0xff;
  d.history.End();
  EXPECT_LT(d.history.Bytes() - afterOpacity, layerBytes / 4);
  // A fill that touched one pixel keeps one tile.
  const size_t afterStroke = d.history.Bytes();
  d.history.Begin("Fill");
  d.history.TouchLayer(d.L(1));
  // Byte 300 of row 100 is pixel 100, inside the 200-wide layer: one changed pixel.
  d.L(1).Image->ScanLine(100)[300] ^= 0xff;
  d.history.End();
  EXPECT_LT(d.history.Bytes() - afterStroke, layerBytes / 4);
  // A command that changed nothing is no step.
  d.history.Begin("Fill");
  d.history.TouchLayer(d.L(1));
  d.history.End();
  // Opacity, stroke and fill; the empty fill added nothing.
  EXPECT_EQ(d.history.Count(), 3u);
}

TEST(History, ANewChangeAfterUndoDropsTheRedoBranch) {
  Doc d;
  d.Stroke(1, false, 1);
  const Snap one = Take(d.doc);
  d.Stroke(1, false, 2);
  d.Stroke(1, false, 3);
  ASSERT_TRUE(d.history.Undo());
  ASSERT_TRUE(d.history.Undo());
  EXPECT_TRUE(Take(d.doc) == one);
  // Recorded without Begin; Close ends it. The step takes layer 0's name, "top".
  d.doc.SetOpacity(0, 5);
  d.history.Close();
  EXPECT_FALSE(d.history.CanRedo());
  // Stroke one plus the opacity step; strokes two and three went with the redo branch.
  EXPECT_EQ(d.history.Count(), 2u);
  EXPECT_EQ(d.history.Name(1), "Opacity top");
  ASSERT_TRUE(d.history.Undo());
  EXPECT_TRUE(Take(d.doc) == one);
  // An empty step after an undo keeps the branch.
  d.history.Begin("Nothing");
  d.history.End();
  EXPECT_TRUE(d.history.CanRedo());
}

TEST(History, TheBudgetDropsTheOldestSteps) {
  Doc d;
  d.Stroke(1, false, 1);
  const size_t oneStroke = d.history.Bytes();
  // Room for two and a half strokes, so after four strokes only the newest two remain.
  d.history.SetBudget(oneStroke * 2 + oneStroke / 2);
  d.Stroke(1, false, 2);
  const Snap two = Take(d.doc);
  d.Stroke(1, false, 3);
  d.Stroke(1, false, 4);
  EXPECT_EQ(d.history.Count(), 2u);
  EXPECT_LE(d.history.Bytes(), d.history.Budget());
  ASSERT_TRUE(d.history.Undo());
  ASSERT_TRUE(d.history.Undo());
  EXPECT_FALSE(d.history.CanUndo());
  // Two undos reach the state after stroke two, the oldest one still kept.
  EXPECT_TRUE(Take(d.doc) == two);
  // The newest step stays even alone over the budget.
  d.history.SetBudget(1);
  // Lowering the budget drops nothing until a new step is added.
  EXPECT_EQ(d.history.Count(), 2u);  // nothing applied to drop before it
  ASSERT_TRUE(d.history.Redo());
  d.Stroke(1, false, 5);
  // The new step drops the redo branch and every older step, and stays alone above the budget.
  EXPECT_EQ(d.history.Count(), 1u);
  EXPECT_TRUE(d.history.CanUndo());
}

TEST(History, StepsFollowTheirLayerThroughReorderAndRename) {
  Doc d;
  const Snap before = Take(d.doc);
  d.Stroke(1, false, 7);
  d.doc.MoveLayer(1, 2);
  d.history.Begin("Rename");
  // Giving the renamed layer another layer's name shows that steps do not find layers by name.
  d.L(2).Name = "top";  // the same name as another layer
  d.history.End();
  d.doc.MoveLayer(0, 2);
  d.Stroke(1, true, 3);
  const Snap after = Take(d.doc);
  // Stroke, move, rename, move and mask stroke.
  ASSERT_EQ(d.history.Count(), 5u);
  ASSERT_TRUE(d.history.JumpTo(0));
  EXPECT_TRUE(Take(d.doc) == before);
  ASSERT_TRUE(d.history.JumpTo(5));
  EXPECT_TRUE(Take(d.doc) == after);
  // A deleted layer comes back as itself: later steps still find it.
  d.doc.RemoveLayer(1);
  // The removal becomes step six; the jumps below go back across it and forward through it again.
  d.history.Close();
  ASSERT_TRUE(d.history.JumpTo(4));
  ASSERT_TRUE(d.history.Undo());
  ASSERT_TRUE(d.history.JumpTo(6));
  ASSERT_TRUE(d.history.JumpTo(0));
  EXPECT_TRUE(Take(d.doc) == before);
}

TEST(History, SavingKeepsItAndCloseAllClearsIt) {
  Doc d;
  d.Stroke(1, false, 1);
  d.doc.MarkSaved("/tmp/x.ris");
  EXPECT_TRUE(d.history.CanUndo());
  ASSERT_TRUE(d.history.Undo());
  EXPECT_TRUE(d.doc.Modified());
  d.doc.Clear();
  EXPECT_EQ(d.history.Count(), 0u);
  EXPECT_EQ(d.history.Bytes(), 0u);
  EXPECT_FALSE(d.history.Redo());
}

TEST(History, ASliderDragIsOneStepAndANewCommandEndsIt) {
  Doc d;
  // Ten values from 200 down to 110 merge into one step ending at 110.
  for (uint8_t a = 200; a > 100; a -= 10) d.doc.SetOpacity(1, a);
  d.doc.SetVisible(1, false);
  d.Stroke(0, false, 1);
  ASSERT_EQ(d.history.Count(), 3u);
  EXPECT_EQ(d.history.Name(0), "Opacity big07");
  EXPECT_EQ(d.history.Name(1), "Hide big07");
  ASSERT_TRUE(d.history.JumpTo(1));
  // After step 1 the alpha is the last slider value, and the hide of step 2 is not yet applied.
  EXPECT_EQ(d.L(1).Alpha, 110);
  EXPECT_TRUE(d.L(1).Visible);
  ASSERT_TRUE(d.history.Undo());
  EXPECT_EQ(d.L(1).Alpha, 255);
}

}  // namespace

namespace {

TEST(History, ChangesMadeBeforeSayingSoBecomeTheirOwnStep) {
  Doc d;
  const Snap before = Take(d.doc);
  // A list widget renames a layer and hides another, then a stroke follows.
  d.L(1).Name = "renamed";
  d.Stroke(1, false, 3);
  std::swap(d.doc.Layers()[0], d.doc.Layers()[2]);
  // The swap is seen only here and recorded as "Reorder Layers".
  d.doc.LayersEdited();
  ASSERT_EQ(d.history.Count(), 3u);
  EXPECT_EQ(d.history.Name(0), "Rename big07");
  EXPECT_EQ(d.history.Name(2), "Reorder Layers");
  ASSERT_TRUE(d.history.JumpTo(1));
  EXPECT_EQ(d.L(1).Name, "renamed");
  ASSERT_TRUE(d.history.Undo());
  EXPECT_TRUE(Take(d.doc) == before);
  // Layers that arrive unannounced (a loader) are no step and cannot be
  // given back; the redo branch no longer fits and goes.
  d.doc.Layers().push_back(Layer("loaded", 10, 10, 5, false));
  d.doc.LayersEdited();
  EXPECT_EQ(d.history.Count(), 0u);
  EXPECT_FALSE(d.history.Redo());
  EXPECT_EQ(d.doc.Count(), 4);
}

}  // namespace
