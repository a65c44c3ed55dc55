/*
 * Builds the shared fixtures for the editor tests: long-lived services, gradient-filled layers,
 * pixel comparison, a saved three-layer sample project, and a dialog class that answers from
 * queues. Each ScriptedDialogs question pops one queued answer through Take. When its queue is
 * empty, it records the call in Unexpected and returns the local's starting value: false, an empty
 * optional, -1, 2 or an empty string or list. The tests' cleanup then checks Unexpected.
 * MakeLayer, WriteSampleProject and the brush tests all fill bitmaps through FillGradient, so
 * expected pixel values follow its per-column and per-row steps.
 */
#include "app_test_support.h"

#include "engine/average_color.h"
#include "engine/painter.h"
#include "engine/processor.h"
#include "model/document/ras_image_manager.h"

namespace tv::testing {

app::FrameServices TestFrameServices() {
  // Function-local statics are built on the first call and shared by every frame in the test
  // program, so the references in the returned struct outlive the call.
  static TRasImageManager manager;
  static TRasPainter painter;
  static TRasProcessor processor;
  return {manager, painter, processor};
}

// Blue steps 7 per column, green 5 per row, red 1 per column and per row. Sums wrap through the
// uint8_t cast: base blue 0x60 (96) at x = 40 gives 96 + 280 = 376, stored as 120.
void FillGradient(Bitmap& b, TColor base) {
  for (int y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      row[x * 3 + 0] = static_cast<uint8_t>(ColorBlue(base) + x * 7);
      row[x * 3 + 1] = static_cast<uint8_t>(ColorGreen(base) + y * 5);
      row[x * 3 + 2] = static_cast<uint8_t>(ColorRed(base) + x + y);
    }
  }
}

std::unique_ptr<TRasImage> MakeLayer(const std::string& name, int w, int h, int left, int top,
                                     TColor base, uint8_t alpha) {
  Bitmap bmp(w, h);
  FillGradient(bmp, base);
  TRasImageManager m;
  auto layer = m.CreateImageFromBitmap("/tmp/" + name + ".bmp", &bmp);
  layer->Left = left;
  layer->Top = top;
  layer->Alpha = alpha;
  return layer;
}

PixelBGR PixelAt(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + x * 3;
  return {p[0], p[1], p[2]};
}

long CountDifferences(const Bitmap& a, const Bitmap& b) {
  // Sizes are compared first, so a QCOMPARE against 0L fails on a size mismatch rather than
  // passing on a partial compare.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  long n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += !(PixelAt(a, x, y) == PixelAt(b, x, y));
  return n;
}

std::string WriteSampleProject(const QTemporaryDir& dir) {
  TRasImageManager m;
  TRasImageList list;
  list.push_back(MakeLayer("top", 120, 80, 300, 200, 0x204060, 160));
  auto masked = MakeLayer("masked", 200, 150, 100, 50, 0x603010);
  masked->Mask = std::make_unique<Bitmap>(200, 150);
  FillGradient(*masked->Mask, 0x101010);
  list.push_back(std::move(masked));
  list.push_back(MakeLayer("bottom", 500, 400, 0, 0, 0x406080));
  const std::string path = dir.filePath("sample.ris").toStdString();
  const bool ok = m.SaveRisFile(path, list, 0);
  m.FreeImageList(list);
  // An empty path tells the caller that saving failed.
  return ok ? path : std::string();
}

namespace {
template <class T>
bool Take(std::deque<T>& q, T& out) {
  if (q.empty()) return false;
  out = q.front();
  q.pop_front();
  return true;
}
}  // namespace

void ScriptedDialogs::ShowMessage(const QString& title, const QString& text) {
  Messages << title + ": " + text;
}

void ScriptedDialogs::ShowError(const QString& title, const QString& text) {
  Messages << title + ": " + text;
  Errors << text;
}

bool ScriptedDialogs::Confirm(const QString& title, const QString& question) {
  Questions << question;
  bool v = false;
  // With nothing queued the answer is false, that is No, and the question is logged as unexpected.
  if (!Take(Confirms, v)) Unexpected << "Confirm " + title + ": " + question;
  return v;
}

std::optional<std::pair<int, int>> ScriptedDialogs::InputTwoValues(
    const tv::app::TwoValueRequest& r) {
  TwoValueRequests.push_back(r);
  std::optional<std::pair<int, int>> v;
  if (!Take(TwoValues, v)) Unexpected << "InputTwoValues " + r.Title;
  return v;
}

int ScriptedDialogs::AskThree(const QString& title, const QString& question, const QString&,
                              const QString&, const QString&) {
  Questions << question;
  // 2 is the Cancel answer, returned when no answer was queued.
  int v = 2;
  if (!Take(Threes, v)) Unexpected << "AskThree " + title + ": " + question;
  return v;
}

int ScriptedDialogs::AskChoice(const QString& title, const QString&, const QString&,
                               const QString&) {
  // -1 means no item was chosen when the Choices queue is empty.
  int v = -1;
  if (!Take(Choices, v)) Unexpected << "AskChoice " + title;
  return v;
}

std::optional<QString> ScriptedDialogs::AskText(const QString& title, const QString&,
                                                const QString&, bool) {
  std::optional<QString> v;
  if (!Take(Texts, v)) Unexpected << "AskText " + title;
  return v;
}

std::optional<TColor> ScriptedDialogs::PickColor(const QString& title, TColor) {
  std::optional<TColor> v;
  if (!Take(Colors, v)) Unexpected << "PickColor " + title;
  return v;
}

QStringList ScriptedDialogs::OpenFileNames(const tv::app::FileRequest& r, bool) {
  QStringList v;
  if (!Take(OpenFiles, v)) Unexpected << "OpenFileNames " + r.Title;
  return v;
}

QString ScriptedDialogs::SaveFileName(const tv::app::FileRequest& r) {
  QString v;
  if (!Take(SaveFiles, v)) Unexpected << "SaveFileName " + r.Title;
  return v;
}

std::optional<tv::app::TextStampRequest> ScriptedDialogs::InputTextStamp(
    const tv::app::TextStampRequest&) {
  std::optional<tv::app::TextStampRequest> v;
  if (!Take(TextStamps, v)) Unexpected << QStringLiteral("InputTextStamp");
  return v;
}

}  // namespace tv::testing
