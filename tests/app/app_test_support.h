// Small projects and pixel helpers for the editor tests.
#pragma once
#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <string>

#include "app/context/editor_dialogs.h"
#include "app/frame_services.h"
#include "engine/bitmap.h"
#include "engine/colour.h"
#include "engine/ras_image.h"

namespace tv::testing {

// The services a test's frames work with, alive for the whole test program
// (the program's start-up owns them in the editor).
app::FrameServices TestFrameServices();

// A w x h layer at (left, top): a horizontal gradient over the base colour,
// so that a wrong column shows.
std::unique_ptr<TRasImage> MakeLayer(const std::string& name, int w, int h, int left, int top,
                                     TColor base, uint8_t alpha = 255);
void FillGradient(Bitmap& b, TColor base);
PixelBGR PixelAt(const Bitmap& b, int x, int y);
// Number of differing pixels in the overlap; -1 when the sizes differ.
long CountDifferences(const Bitmap& a, const Bitmap& b);
// Writes a project with three layers (one masked, one half transparent) and returns its path.
std::string WriteSampleProject(const QTemporaryDir& dir);

// Answers the editor's dialogs from queues the test fills, and records what
// was shown. An unexpected question fails the test (QFAIL cannot be used
// here, so it is recorded in Unexpected and answered with Cancel/No).
class ScriptedDialogs : public tv::app::EditorDialogs {
 public:
  std::deque<bool> Confirms;
  std::deque<std::optional<std::pair<int, int>>> TwoValues;
  std::deque<int> Choices;
  std::deque<int> Threes;  // AskThree: 0, 1, or 2 (Cancel)
  std::deque<std::optional<QString>> Texts;
  std::deque<std::optional<TColor>> Colors;
  std::deque<QStringList> OpenFiles;
  std::deque<QString> SaveFiles;
  std::deque<std::optional<tv::app::TextStampRequest>> TextStamps;

  QStringList Messages;   // "title: text" of every message and error shown
  QStringList Questions;  // every Yes/No and three-answer question asked
  QStringList Errors;
  QStringList Unexpected;
  std::vector<tv::app::TwoValueRequest> TwoValueRequests;

  void ShowMessage(const QString& title, const QString& text) override;
  void ShowError(const QString& title, const QString& text) override;
  bool Confirm(const QString& title, const QString& question) override;
  std::optional<std::pair<int, int>> InputTwoValues(const tv::app::TwoValueRequest& r) override;
  int AskThree(const QString& title, const QString& question, const QString& answer0,
               const QString& answer1, const QString& cancel) override;
  int AskChoice(const QString& title, const QString& question, const QString& item0,
                const QString& item1) override;
  std::optional<QString> AskText(const QString& title, const QString& label, const QString& initial,
                                 bool password) override;
  std::optional<TColor> PickColor(const QString& title, TColor initial) override;
  QStringList OpenFileNames(const tv::app::FileRequest& r, bool several) override;
  QString SaveFileName(const tv::app::FileRequest& r) override;
  std::optional<tv::app::TextStampRequest> InputTextStamp(
      const tv::app::TextStampRequest& initial) override;
};

}  // namespace tv::testing
