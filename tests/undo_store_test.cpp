// One level of undo and redo: the sequences of the editor and the rule that
// a snapshot goes back into the layer it was taken from.
#include "model/document/undo_store.h"

#include <gtest/gtest.h>

#include "model/document/ras_image_manager.h"
#include "test_support.h"

using namespace tv;
using tvtest::PixelAt;
using tvtest::SolidBitmap;

namespace {

TRasImageManager mgr;
constexpr TColor clRed = RGBColor(255, 0, 0), clGreen = RGBColor(0, 255, 0),
                 clBlue = RGBColor(0, 0, 255), clYellow = RGBColor(255, 255, 0);

// A 4 x 3 layer of one colour.
std::unique_ptr<TRasImage> Layer(const std::string& name, TColor c) {
  auto r = mgr.CreateBlankImage(name, false, c, 3, 4);
  r->Name = name;
  return r;
}

void Paint(TRasImage& layer, TColor c) { layer.Image->Assign(SolidBitmap(4, 3, c)); }

TColor ColourOf(const TRasImage& layer) { return PixelToColor(PixelAt(*layer.Image, 1, 1)); }

struct Fixture {
  TRasImageList layers;
  UndoStore store{mgr};
  Fixture() {
    layers.push_back(Layer("a", clRed));
    layers.push_back(Layer("b", clBlue));
  }
  TRasImage& L(int i) { return *layers[i]; }
};

TEST(UndoStore, UndoRestoresRecordAndPixelsAndLeavesTheLayerVisible) {
  Fixture f;
  f.L(1).Left = 7;
  f.store.SaveUndo(f.L(1));
  Paint(f.L(1), clGreen);
  f.L(1).Left = 20;
  f.L(1).Visible = false;
  ASSERT_TRUE(f.store.Undo(f.layers, 0));
  EXPECT_EQ(ColourOf(f.L(1)), clBlue);
  EXPECT_EQ(f.L(1).Left, 7);
  EXPECT_TRUE(f.L(1).Visible);
  EXPECT_TRUE(f.store.RedoAvailable());
  EXPECT_EQ(ColourOf(f.L(0)), clRed);  // the other layer is untouched
}

TEST(UndoStore, SequencesOfUndoAndRedo) {
  struct Case {
    const char* steps;  // U = Undo, R = Redo, Z = Ctrl+Z
    TColor expected;
    bool redoAvailable;
  };
  // Saved red, painted green before the first step.
  const Case cases[] = {
      {"U", clRed, true},   {"UR", clGreen, false}, {"UUR", clGreen, false},
      {"URU", clRed, true}, {"Z", clRed, true},     {"ZZ", clGreen, false},
      {"ZZZ", clRed, true}, {"R", clGreen, false},  {"URR", clGreen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Fixture f;
    f.store.SaveUndo(f.L(0));
    Paint(f.L(0), clGreen);
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'U') f.store.Undo(f.layers, 0);
      if (*s == 'R') f.store.Redo(f.layers);
      if (*s == 'Z') f.store.Toggle(f.layers, 0);
    }
    EXPECT_EQ(ColourOf(f.L(0)), c.expected);
    EXPECT_EQ(f.store.RedoAvailable(), c.redoAvailable);
  }
}

TEST(UndoStore, TwoLayersOfOneNameEachGetTheirOwnSnapshot) {
  Fixture f;
  f.L(1).Name = "a";  // both layers are called "a"
  f.store.SaveUndo(f.L(1));
  Paint(f.L(1), clGreen);
  ASSERT_TRUE(f.store.Undo(f.layers, 0));
  EXPECT_EQ(ColourOf(f.L(0)), clRed) << "the upper layer of that name must keep its pixels";
  EXPECT_EQ(ColourOf(f.L(1)), clBlue);
  ASSERT_TRUE(f.store.Redo(f.layers));
  EXPECT_EQ(ColourOf(f.L(0)), clRed);
  EXPECT_EQ(ColourOf(f.L(1)), clGreen);
}

TEST(UndoStore, RenamedLayerIsStillFoundAndADeletedOneIsLeftAlone) {
  Fixture f;
  f.store.SaveUndo(f.L(0));
  Paint(f.L(0), clGreen);
  f.L(0).Name = "renamed";
  ASSERT_TRUE(f.store.Undo(f.layers, 0));
  EXPECT_EQ(ColourOf(f.L(0)), clRed);

  Fixture g;
  g.store.SaveUndo(g.L(0));
  // A new layer of the same name in the deleted one's place is another layer.
  g.layers[0] = Layer("a", clYellow);
  EXPECT_FALSE(g.store.Undo(g.layers, 0));
  EXPECT_EQ(ColourOf(g.L(0)), clYellow);
  EXPECT_EQ(ColourOf(g.L(1)), clBlue);
  EXPECT_FALSE(g.store.RedoAvailable());
}

TEST(UndoStore, NothingHappensWithoutLayersSnapshotOrActiveLayer) {
  Fixture f;
  EXPECT_FALSE(f.store.Undo(f.layers, 0));  // nothing saved
  EXPECT_FALSE(f.store.Redo(f.layers));
  f.store.SaveUndo(f.L(0));
  Paint(f.L(0), clGreen);
  EXPECT_FALSE(f.store.Undo(f.layers, -1));  // no active layer
  TRasImageList none;
  EXPECT_FALSE(f.store.Undo(none, 0));
  EXPECT_EQ(ColourOf(f.L(0)), clGreen);

  // An empty layer is not copied, but a new SaveUndo still ends the redo state.
  ASSERT_TRUE(f.store.Undo(f.layers, 0));
  TRasImage empty;
  f.store.SaveUndo(empty);
  EXPECT_FALSE(f.store.RedoAvailable());

  f.store.Clear();
  EXPECT_FALSE(f.store.CanUndo());
  EXPECT_FALSE(f.store.Undo(f.layers, 0));
}

TEST(UndoStore, CopiesDoNotTakeTheLayersIdentity) {
  auto a = Layer("a", clRed);
  TRasImage copy;
  mgr.CopyImage(*a, copy);
  EXPECT_NE(copy.Uid, a->Uid);
  auto dup = mgr.DuplicateImage(*a);
  EXPECT_NE(dup->Uid, a->Uid);
}

}  // namespace
