// Outline shapes, point and polygon rotation, and the settings sections of
// the engine's service classes.
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/polygon_math.h"
#include "engine/processor.h"
#include "engine/settings_store.h"
#include "engine/shape_decoder.h"
#include "engine/transformer.h"
#include "test_support.h"

using namespace tv;

// CirclePoints builds the circle from one quarter and three mirror copies, each quarter holding
// the same number of points. The first copy runs the quarter backwards with X negated. The second
// negates both coordinates. The third runs backwards with Y negated. So the four blocks join end
// to end into one closed outline.
TEST(ShapeDecoderTest, CircleIsAQuarterMirroredThreeTimes) {
  TShapeDecoder d;
  TShapePoints& buf = ShapePoints();
  // Starting at -1 shows that CirclePoints overwrote the count, rather than leaving a value that
  // matched by chance.
  int32_t count = -1;
  // The points go into the shared ShapePoints buffer, which the test reads back through
  // buf.Points.
  d.CirclePoints({100, 50}, 10, count, buf.Points.data());
  // The first quarter at 0, 5, 10, ... degrees without repeats, up to the
  // first point left of the centre (95 degrees): 18 points.
  const std::vector<TPoint> quarter = {{10, 0}, {10, 1}, {10, 2}, {10, 3}, {9, 3},  {9, 4},
                                       {9, 5},  {8, 6},  {7, 7},  {6, 8},  {5, 9},  {4, 9},
                                       {3, 9},  {3, 10}, {2, 10}, {1, 10}, {0, 10}, {-1, 10}};
  // The quarter has 18 points, so the whole circle must have 72.
  const int32_t n = static_cast<int32_t>(quarter.size());
  ASSERT_EQ(count, 4 * n);
  for (int32_t i = 0; i < n; ++i) {
    const TPoint q = quarter[static_cast<size_t>(i)];
    // The index is printed so a failing assertion names the point. For i = 0 the four blocks give
    // (110, 50), then (101, 60) from quarter[17] = (-1, 10), then (90, 50), then (99, 40).
    EXPECT_EQ(buf.Points[i], (TPoint{100 + q.X, 50 + q.Y})) << i;
    const TPoint second = quarter[static_cast<size_t>(n - 1 - i)];
    EXPECT_EQ(buf.Points[n + i], (TPoint{100 - second.X, 50 + second.Y})) << i;
    EXPECT_EQ(buf.Points[2 * n + i], (TPoint{100 - q.X, 50 - q.Y})) << i;
    EXPECT_EQ(buf.Points[3 * n + i], (TPoint{100 + second.X, 50 - second.Y})) << i;
  }
  // It runs round without a jump, the last point next to the first.
  for (int32_t i = 0; i < count; ++i) {
    // The modulo wraps the last index back to 0, so the step from the last point to the first is
    // checked too. Each step's X and Y differences together may be at most 4.
    const TPoint a = buf.Points[i], b = buf.Points[(i + 1) % count];
    EXPECT_LE(std::abs(a.X - b.X) + std::abs(a.Y - b.Y), 4) << i;
  }

  // A radius of 0 yields no points at all.
  d.CirclePoints({5, 5}, 0, count, buf.Points.data());
  EXPECT_EQ(count, 0);
  // A finer division gives more points; the division never drops below 72.
  d.SetCircleDiv(360);
  d.CirclePoints({0, 0}, 100, count, buf.Points.data());
  // The expression equals 72, so a division of 360 must give more points than the minimum, and
  // still a multiple of 4 because of the mirroring.
  EXPECT_GT(count, 4 * 72 / 4);
  EXPECT_EQ(count % 4, 0);
  // A division below 72 is raised to 72 by the setter itself.
  d.SetCircleDiv(10);
  EXPECT_EQ(d.CircleDiv(), 72);
  // A huge circle stays inside the buffer.
  d.SetCircleDiv(2000000);
  d.CirclePoints({0, 0}, 1000000, count, buf.Points.data());
  EXPECT_LE(count, kShapePointCapacity - 1);
}

// RectPoints takes a centre, a width, a height and an angle. Here width 5 and height 3 about (10,
// 10) put the corners 2 and 1 from the centre. They come top-left first and run clockwise on
// screen.
TEST(ShapeDecoderTest, RectanglesAndTurnedPoints) {
  TShapeDecoder d;
  TPoint pts[4];
  int32_t count = 0;
  d.RectPoints({10, 10}, 5, 3, 0, count, pts);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(std::vector<TPoint>(pts, pts + 4),
            (std::vector<TPoint>{{8, 9}, {12, 9}, {12, 11}, {8, 11}}));
  // The unturned corners (-10, -5), (10, -5), (10, 5), (-10, 5) are each mapped by (x, y) -> (-y,
  // x) for 90 degrees. That is the same turn that takes (10, 0) to (0, 10) below.
  d.RectPoints({0, 0}, 20, 10, 90, count, pts);
  EXPECT_EQ(std::vector<TPoint>(pts, pts + 4),
            (std::vector<TPoint>{{5, -10}, {5, 10}, {-5, 10}, {-5, -10}}));
  // A zero width or a zero height gives no rectangle.
  d.RectPoints({0, 0}, 0, 10, 0, count, pts);
  EXPECT_EQ(count, 0);
  d.RectPoints({0, 0}, 10, 0, 0, count, pts);
  EXPECT_EQ(count, 0);

  struct Case {
    double angle;
    TPoint expected;  // (10, 0) about (0, 0)
  };
  // Results are rounded to the nearest pixel: 30 degrees gives (8.66, 5) -> (9, 5), and 33.3 gives
  // (8.36, 5.49) -> (8, 5). Angles wrap every 360, so 810 acts as 90. A NaN or an infinite angle
  // leaves the point as it was.
  const Case cases[] = {
      {0, {10, 0}},       {90, {0, 10}},  {720 + 90, {0, 10}},        {-90, {0, -10}},
      {30, {9, 5}},       {33.3, {8, 5}}, {1e12, {2, -10}} /* 280 */, {std::nan(""), {10, 0}},
      {INFINITY, {10, 0}}};
  for (const Case& c : cases) {
    TPoint p{10, 0};
    TShapeDecoder::RotatePoints(&p, 1, c.angle, {0, 0});
    EXPECT_EQ(p, c.expected) << c.angle;
  }
  // A point whose turn leaves int32 stays where it was.
  TPoint out;
  // The centre comes first and the point second, as in RotatePointDeg below. Turning INT32_MIN by
  // 180 about INT32_MAX would land at 2 * INT32_MAX - INT32_MIN, so the point is kept.
  TVectorOperate::RotatePointF({INT32_MAX, 0}, {INT32_MIN, 0}, 180, out);
  EXPECT_EQ(out, (TPoint{INT32_MIN, 0}));
}

// Here the angle is an int16_t. The results are rounded as for the floating-point turn: 45 degrees
// gives 7.07 -> 7.
TEST(PolygonMathTest, RotateMeasureAndEmptiness) {
  struct Case {
    int16_t angle;
    TPoint expected;  // (10, 0) about (0, 0)
  };
  const Case cases[] = {{90, {0, 10}},  {180, {-10, 0}}, {-90, {0, -10}},
                        {450, {0, 10}}, {30, {9, 5}},    {45, {7, 7}}};
  for (const Case& c : cases) {
    TPolygon poly = {{10, 0}, {0, 0}};
    TPolygonOperate::RotatePolygon(poly, 0, 0, c.angle);
    EXPECT_EQ(poly[0], c.expected) << c.angle;
    TPoint single;
    TVectorOperate::RotatePointDeg({0, 0}, {10, 0}, c.angle, single);
    EXPECT_EQ(single, c.expected) << c.angle;
  }
  // A polygon of one point is left untouched by RotatePolygon.
  TPolygon one = {{10, 0}};
  TPolygonOperate::RotatePolygon(one, 0, 0, 90);
  EXPECT_EQ(one[0], (TPoint{10, 0}));

  int32_t l, t, r, b;
  // For a one-point polygon PolygonBounds reports false. It still sets the bounds to the empty
  // start values: left and top INT32_MAX, right and bottom INT32_MIN.
  EXPECT_FALSE(TPolygonOperate::PolygonBounds(one, l, t, r, b));
  EXPECT_EQ(l, INT32_MAX);
  EXPECT_EQ(t, INT32_MAX);
  EXPECT_EQ(r, INT32_MIN);
  EXPECT_EQ(b, INT32_MIN);
  // The rotate tool's use: a layer rectangle turned about its centre.
  TPolygon rect = {{0, 0}, {199, 0}, {199, 99}, {0, 99}};
  // Relative to (100, 50), the corner (0, 0) is (-100, -50). A turn of -90 maps (x, y) -> (y, -x),
  // giving (-50, 100) and so (50, 150). Likewise (199, 0) goes to (50, -49). Together these give
  // bounds of 50, -49, 149, 150.
  TPolygonOperate::RotatePolygon(rect, 100, 50, -90);
  ASSERT_TRUE(TPolygonOperate::PolygonBounds(rect, l, t, r, b));
  EXPECT_EQ((TRect{l, t, r, b}), (TRect{50, -49, 149, 150}));
  // An empty polygon and a single point both count as empty.
  EXPECT_TRUE(TPolygonOperate::IsPolygonEmpty(TPolygon{}));
  EXPECT_TRUE(TPolygonOperate::IsPolygonEmpty(one));
  EXPECT_FALSE(TPolygonOperate::IsPolygonEmpty(rect));
}

namespace {

// A settings file in memory.
class MapSettings final : public SettingsStore {
  // The map key is "section/key", compared exactly. Unlike the INI reader, this store is
  // case-sensitive.
  static std::string K(const std::string& s, const std::string& k) {
    std::string key = s;
    key.push_back('/');
    key.append(k);
    return key;
  }

 public:
  // Public so a test can mark the store as absent; it starts out present.
  bool exists = true;
  std::map<std::string, std::string> values;  // "section/key"
  bool Exists() const override { return exists; }
  bool HasKey(const std::string& s, const std::string& k) const override {
    return values.count(K(s, k)) > 0;
  }
  int64_t ReadInteger(const std::string& s, const std::string& k, int64_t f) const override {
    auto it = values.find(K(s, k));
    // Stored integers are parsed back with std::stoll.
    return it == values.end() ? f : std::stoll(it->second);
  }
  void WriteInteger(const std::string& s, const std::string& k, int64_t v) override {
    values[K(s, k)] = std::to_string(v);
  }
  std::string ReadString(const std::string& s, const std::string& k,
                         const std::string& f) const override {
    auto it = values.find(K(s, k));
    return it == values.end() ? f : it->second;
  }
  void WriteString(const std::string& s, const std::string& k, const std::string& v) override {
    values[K(s, k)] = v;
  }
  double ReadFloat(const std::string& s, const std::string& k, double f) const override {
    auto it = values.find(K(s, k));
    return it == values.end() ? f : std::stod(it->second);
  }
  void WriteFloat(const std::string& s, const std::string& k, double v) override {
    // std::to_string writes a double with six decimals.
    values[K(s, k)] = std::to_string(v);
  }
  bool ReadBool(const std::string& s, const std::string& k, bool f) const override {
    auto it = values.find(K(s, k));
    // Only the exact text "1" reads as true.
    return it == values.end() ? f : it->second == "1";
  }
  void WriteBool(const std::string& s, const std::string& k, bool v) override {
    values[K(s, k)] = std::string(1, v ? '1' : '0');
  }
  // Nothing goes to disk, so flushing always succeeds.
  bool Flush() override { return true; }
};

}  // namespace

// Each service reads and writes its own section, clamping what it reads.
TEST(ServiceSettingsTest, SectionsAreReadClampedAndWritten) {
  // The seeded values include some out of range: a circle division of 10 and outline steps of -4.
  // These test the clamping done on load.
  MapSettings ini;
  ini.values = {{"TShapeDecoder/FCircleDiv", "10"},        {"TPolygonOperate/FAutoVecWidth", "1"},
                {"TPolygonOperate/FDoRefinePolygon", "0"}, {"TPolygonOperate/FOutLineSteps", "-4"},
                {"TPolygonOperate/mPolygonOperate", "3"},  {"TRasProcessor/mRasProcessor", "7"},
                {"TRasTransformer/mRasTransformer", "8"}};
  {
    TShapeDecoder d;
    // A division of 10 loads as 72.
    d.LoadSettings(ini);
    EXPECT_EQ(d.CircleDiv(), 72) << "values below 72 become 72";
    d.SetCircleDiv(144);
    d.SaveSettings(ini);
    EXPECT_EQ(ini.values["TShapeDecoder/FCircleDiv"], "144");
    // SaveSettings also writes the section's mShapeDecoder value, which was not seeded and is
    // saved as "0".
    EXPECT_EQ(ini.values["TShapeDecoder/mShapeDecoder"], "0");
  }
  {
    TPolygonOperate p;
    p.LoadSettings(ini);
    EXPECT_TRUE(p.FAutoVecWidth);
    EXPECT_FALSE(p.FDoRefinePolygon);
    // -4 loads as 1.
    EXPECT_EQ(p.FOutLineSteps, 1) << "values <= 0 become 1";
    EXPECT_EQ(p.mPolygonOperate, 3);
    p.FOutLineSteps = 5;
    p.SaveSettings(ini);
    EXPECT_EQ(ini.values["TPolygonOperate/FOutLineSteps"], "5");
    EXPECT_EQ(ini.values["TPolygonOperate/FAutoVecWidth"], "1");
  }
  {
    TRasProcessor p;
    p.LoadSettings(ini);
    EXPECT_EQ(p.mRasProcessor, 7);
    p.mRasProcessor = 12;
    p.SaveSettings(ini);
    EXPECT_EQ(ini.values["TRasProcessor/mRasProcessor"], "12");
    TRasTransformer t;
    t.LoadSettings(ini);
    EXPECT_EQ(t.mRasTransformer, 8);
    // RotateBackColor has no seeded key, so its starting value stands.
    EXPECT_EQ(t.RotateBackColor, clBlack);
    t.SaveSettings(ini);
    EXPECT_EQ(ini.values["TRasTransformer/mRasTransformer"], "8");
  }
  // Unread, the built-in start values stand.
  TPolygonOperate p;
  // A fresh object shows the starting values, each unlike the seeded ones. This proves the earlier
  // assertions came from reading the map.
  EXPECT_FALSE(p.FAutoVecWidth);
  EXPECT_TRUE(p.FDoRefinePolygon);
  EXPECT_EQ(p.FOutLineSteps, 1);
  EXPECT_EQ(p.mPolygonOperate, 0);
}
