// The document without a window: what each change announces, where the
// active layer goes when layers come and go, and the modified state.
#include "model/document/project.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_support.h"

using namespace tv;
using Change = Project::Change;

namespace {

std::unique_ptr<TRasImage> MakeLayer(const char* name, int32_t left, int32_t top, int32_t w,
                                     int32_t h) {
  auto l = std::make_unique<TRasImage>();
  l->Name = name;
  l->Left = left;
  l->Top = top;
  l->Width = w;
  l->Height = h;
  l->Image = std::make_unique<Bitmap>(tvtest::SolidBitmap(w, h, 0x102030));
  return l;
}

// Records every notice of a project while it lives.
struct Recorder {
  explicit Recorder(Project& p) : project(p) {
    id = p.Subscribe([this](const Project::Notice& n) { notices.push_back(n); });
  }
  ~Recorder() { project.Unsubscribe(id); }
  int Count(Change kind) const {
    int c = 0;
    for (const auto& n : notices) c += n.Kind == kind;
    return c;
  }
  Project& project;
  Project::ListenerId id;
  std::vector<Project::Notice> notices;
};

// Three layers A, B, C, saved (unmodified), with B active.
void Fill(Project& p) {
  p.AddLayer(MakeLayer("A", 0, 0, 10, 10));
  p.AddLayer(MakeLayer("B", 0, 0, 10, 10));
  p.AddLayer(MakeLayer("C", 0, 0, 10, 10));
  p.SetActiveIndex(1);
  p.MarkSaved("/tmp/p.ris");
}

}  // namespace

TEST(Project, EachChangeAnnouncesItsKindOnce) {
  struct Case {
    const char* what;
    std::function<void(Project&)> change;
    Change kind;
    int index;
  };
  const std::vector<Case> cases = {
      {"opacity", [](Project& p) { p.SetOpacity(2, 7); }, Change::LayerProperties, 2},
      {"visibility", [](Project& p) { p.SetVisible(0, false); }, Change::LayerProperties, 0},
      {"pixels", [](Project& p) { p.LayerPixelsChanged(1); }, Change::LayerPixels, 1},
      {"active", [](Project& p) { p.SetActiveIndex(2); }, Change::ActiveLayer, -1},
      {"canvas",
       [](Project& p) {
         p.SetWorkCanvas({40, 30});
       },
       Change::WorkCanvas, -1},
      {"add", [](Project& p) { p.AddLayer(MakeLayer("D", 0, 0, 4, 4)); }, Change::Layers, -1},
      {"edit in place",
       [](Project& p) { p.EditLayers([](TRasImageList& l) { std::swap(l[0], l[2]); }); },
       Change::Layers, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Project p;
    Fill(p);
    Recorder r(p);
    c.change(p);
    EXPECT_EQ(r.Count(c.kind), 1);
    const auto it = std::find_if(r.notices.begin(), r.notices.end(),
                                 [&](const auto& n) { return n.Kind == c.kind; });
    ASSERT_NE(it, r.notices.end());
    EXPECT_EQ(it->Index, c.index);
    // Every change but the active layer is an edit of the saved project.
    if (c.kind != Change::ActiveLayer) {
      EXPECT_TRUE(p.Modified());
      EXPECT_EQ(r.Count(Change::FileState), 1);
    } else {
      EXPECT_FALSE(p.Modified());
    }
  }
}

TEST(Project, NoChangeNoNotice) {
  Project p;
  Fill(p);
  Recorder r(p);
  p.SetOpacity(0, 255);  // already
  p.SetVisible(0, true);
  p.SetActiveIndex(1);
  p.SetActiveIndex(7);  // out of range
  p.SetOpacity(9, 1);
  p.LayerPixelsChanged(-1);
  p.MoveLayer(0, 0);
  p.SetWorkCanvas(p.WorkCanvas());
  EXPECT_TRUE(r.notices.empty());
  EXPECT_FALSE(p.Modified());
}

TEST(Project, ActiveLayerStaysValidWhenLayersGo) {
  Project p;
  Recorder r(p);
  EXPECT_EQ(p.ActiveIndex(), -1);
  p.AddLayer(MakeLayer("A", 0, 0, 10, 10));
  EXPECT_EQ(p.ActiveIndex(), 0);  // the first layer is active
  p.AddLayer(MakeLayer("B", 0, 0, 10, 10));
  p.AddLayer(MakeLayer("C", 0, 0, 10, 10));
  p.SetActiveIndex(1);

  // Inserting before the active layer keeps the same layer active.
  p.AddLayer(MakeLayer("Z", 0, 0, 10, 10), 0);
  EXPECT_EQ(p.ActiveLayer()->Name, "B");
  // Moving layers around it, and moving it, too.
  p.MoveLayer(0, 3);
  EXPECT_EQ(p.ActiveLayer()->Name, "B");
  p.MoveLayer(p.ActiveIndex(), 0);
  EXPECT_EQ(p.ActiveIndex(), 0);
  EXPECT_EQ(p.ActiveLayer()->Name, "B");

  // Removing the active layer makes the next one active, the last one the
  // one before; removing them all leaves none.
  r.notices.clear();
  p.RemoveLayer(0);
  EXPECT_EQ(r.Count(Change::ActiveLayer), 1);
  EXPECT_EQ(p.ActiveLayer()->Name, "A");
  p.SetActiveIndex(p.Count() - 1);
  p.RemoveLayer(p.Count() - 1);
  ASSERT_NE(p.ActiveLayer(), nullptr);
  EXPECT_EQ(p.ActiveIndex(), p.Count() - 1);
  while (!p.Empty()) p.RemoveLayer(0);
  EXPECT_EQ(p.ActiveIndex(), -1);
  EXPECT_EQ(p.ActiveLayer(), nullptr);

  // Layers taken out behind the project's back: the index follows when told.
  Fill(p);
  p.SetActiveIndex(2);
  p.Layers().pop_back();
  p.LayersEdited();
  EXPECT_EQ(p.ActiveIndex(), 1);
}

TEST(Project, FirstLayersSetTheCanvasLaterOnesKeepIt) {
  Project p;
  p.SetWorkCanvas({800, 600});  // a start value from the settings
  p.EditLayers([](TRasImageList& l) {
    l.push_back(MakeLayer("big", 0, 0, 400, 300));
    l.push_back(MakeLayer("off", 100, 50, 400, 300));
  });
  EXPECT_EQ(p.WorkCanvas(), (TWorkCanvas{500, 350}));
  p.AddLayer(MakeLayer("small", 0, 0, 10, 10));
  EXPECT_EQ(p.WorkCanvas(), (TWorkCanvas{500, 350}));

  // A project opened after Clear is a first load again, also when the
  // loader appends behind the project's back and says so afterwards.
  p.Clear();
  EXPECT_EQ(p.WorkCanvas(), (TWorkCanvas{500, 350}));  // New proposes it
  p.Layers().push_back(MakeLayer("new", 0, 0, 4000, 3000));
  p.LayersEdited();
  EXPECT_EQ(p.WorkCanvas(), (TWorkCanvas{4000, 3000}));
  // Emptied one layer at a time, then loaded: the same.
  p.RemoveLayer(0);
  p.AddLayer(MakeLayer("again", 0, 0, 64, 48));
  EXPECT_EQ(p.WorkCanvas(), (TWorkCanvas{64, 48}));
}

TEST(Project, ModifiedFollowsChangesAndSaves) {
  Project p;
  Recorder r(p);
  EXPECT_FALSE(p.Modified());
  p.AddLayer(MakeLayer("A", 0, 0, 10, 10));
  EXPECT_TRUE(p.Modified());
  p.MarkSaved("/tmp/a.ris");
  EXPECT_FALSE(p.Modified());
  EXPECT_EQ(p.FileName(), "/tmp/a.ris");
  p.SetOpacity(0, 3);
  p.SetOpacity(0, 4);
  EXPECT_TRUE(p.Modified());
  // One FileState notice per flip, not per edit.
  r.notices.clear();
  p.SetOpacity(0, 5);
  EXPECT_EQ(r.Count(Change::FileState), 0);
  p.MarkSaved("/tmp/a.ris");
  EXPECT_EQ(r.Count(Change::FileState), 1);
  p.Clear();
  EXPECT_FALSE(p.Modified());
  EXPECT_EQ(p.FileName(), "");
}

TEST(Project, ListenersUnsubscribeEvenWhileTold) {
  Project p;
  int a = 0, b = 0;
  Project::ListenerId idB = 0;
  const Project::ListenerId idA = p.Subscribe([&](const Project::Notice&) {
    ++a;
    p.Unsubscribe(idB);  // a listener may drop another while told
  });
  idB = p.Subscribe([&](const Project::Notice&) { ++b; });
  p.SetWorkCanvas({1, 1});
  EXPECT_EQ(a, 1);
  p.SetWorkCanvas({2, 2});
  EXPECT_EQ(a, 2);
  EXPECT_LE(b, 1);
  p.Unsubscribe(idA);
  p.SetWorkCanvas({3, 3});
  EXPECT_EQ(a, 2);
}
