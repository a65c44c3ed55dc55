// The status bar and the progress events of the layer manager.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include "app/context/editor_dialogs.h"
#include "app/dialogs/progress_dialog.h"
#include "app/frame/ras_frame.h"
#include "app/i18n/tr.h"
#include "app/services/process_memory.h"
#include "app/widgets/paintbox_render.h"
#include "engine/processor.h"
#include "model/document/ras_image_manager.h"

namespace tv::app {

namespace {

// Bytes of pixel data the way the status bar counts them.
double ImageBytes(const Bitmap* image) {
  if (!image || !image->HasPixels()) return 0;
  const double pixels = static_cast<double>(image->Width()) * image->Height();
  switch (image->GetPixelFormat()) {
    case PixelFormat::Bit1:
      return pixels / 8;
    case PixelFormat::Bit4:
      return pixels / 2;
    case PixelFormat::Bit8:
      return pixels;
    case PixelFormat::Bit15:
    case PixelFormat::Bit16:
      return pixels * 2;
    case PixelFormat::Bit24:
      return pixels * 3;
    case PixelFormat::Bit32:
      return pixels * 4;
    default:
      return 0;
  }
}

}  // namespace

void TRasFrame::SetStatusText(int panel, const QString& text) {
  if (panel >= 0 && panel < 5) StatusPanels[panel]->setText(text);
}

QString TRasFrame::StatusText(int panel) const {
  return (panel >= 0 && panel < 5) ? StatusPanels[panel]->text() : QString();
}

void TRasFrame::UpdateStatus() {
  const PRasImage layer = ActiveLayer();
  if (!layer) {
    SetStatusText(3, {});  // no layer to name
    return;
  }
  const PixelBGR avg = layer->AverageColor;
  SetStatusText(3, TrFormat("L%1:(R%2,G%3,B%4)", ActiveLayerIndex(), avg.R, avg.G, avg.B));
  const Bitmap* image = layer->Image.get();
  const int iw = image ? image->Width() : 0;
  const int ih = image ? image->Height() : 0;
  const char* pf = PixelFormatName(image ? image->GetPixelFormat() : PixelFormat::Bit24);
  SetStatusText(
      4,
      TrFormat("Zoom: %1  (%2,%3),%4 PF:%5  %6 / %7 MB", FixedText(1.0 / MainView().Scale, 2), iw,
               ih, static_cast<int>(layer->Angle), pf, FixedText(ImageBytes(image) / 1048576.0, 1),
               FixedText(static_cast<double>(ResidentSetBytes()) / 1048576.0, 1)));
}

void TRasFrame::ShowPixelStatus(TBasePaintboxRender* box, int x, int y) {
  if (!box->HasRenderBitmap()) return;
  const Bitmap& b = box->RenderBitmap();
  // The last two columns and rows are left out.
  if (x < 0 || y < 0 || x >= b.Width() - 2 || y >= b.Height() - 2) return;
  try {
    const TPoint c = ViewController().ViewToCanvas(MainView(), x, y);
    const uint8_t* px = b.ScanLine(y) + static_cast<size_t>(x) * 3;
    const uint8_t bl = px[0], g = px[1], r = px[2];
    uint8_t cc, mm, yy, kk;
    TRasProcessor::RGBToCMYK(r, g, bl, cc, mm, yy, kk);
    const uint8_t lum = TRasProcessor::Luminance(RGBColor(r, g, bl));
    SetStatusText(1, TrFormat("(%1,%2) RGB(%3,%4,%5) CMYK(%6,%7,%8,%9) D%10", c.X, c.Y, r, g, bl,
                              cc, mm, yy, kk, lum));
  } catch (const std::exception&) {
    if (DebugMode())
      QMessageBox::information(this, QString(),
                               TrFormat("%1,%2 (%3,%4)", box->width(), box->height(), x, y));
  }
}

void TRasFrame::BindManagerEvents(TGProgressDlg* progress) {
  progress_ = progress;
  eventsBound_ = true;
  manager_->OnProgress = [this](const std::string& caption, const std::string& mainText,
                                const std::string& subText, uint8_t mainPos, uint8_t subPos) {
    ManagerProgress(caption, mainText, subText, mainPos, subPos);
  };
  manager_->OnCompleted = [this](const std::string& text, int32_t ms) {
    ManagerCompleted(text, ms);
  };
  BindFileQuestions();
  manager_->OnWaitCursor = [](bool waiting) {
    if (waiting)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
}

void TRasFrame::BindFileQuestions() {
  eventsBound_ = true;
  // The archive's questions: a damaged entry, a password (asked; kept in
  // memory only, for saving that project back).
  manager_->OnQuestion = [this](const std::string& question) {
    return Dialogs().Confirm(Tr("Question"), QString::fromStdString(question));
  };
  manager_->OnPassword = [this](const std::string& prompt, std::string& password) {
    const std::optional<QString> answer =
        Dialogs().AskText(Tr("Password"), QString::fromStdString(prompt), QString(), true);
    if (!answer) return false;
    password = answer->toStdString();
    lastPasswordAnswer_ = password;
    return true;
  };
}

void TRasFrame::UnbindManagerEvents() {
  if (!eventsBound_) return;
  manager_->OnProgress = nullptr;
  manager_->OnCompleted = nullptr;
  manager_->OnQuestion = nullptr;
  manager_->OnPassword = nullptr;
  manager_->OnWaitCursor = nullptr;
  progress_ = nullptr;
  eventsBound_ = false;
}

void TRasFrame::ManagerProgress(const std::string& caption, const std::string& mainText,
                                const std::string& subText, uint8_t mainPos, uint8_t subPos) {
  const bool first = progress_ && !progress_->isVisible();
  if (progress_) {
    // Showing the window resets its caption, so the first report of an
    // operation shows "... Running Progress" and later ones the caption.
    progress_->setWindowTitle(QString::fromStdString(caption));
    progress_->SetMainCaption(QString::fromStdString(mainText));
    progress_->SetMainPosition(mainPos);
    progress_->SetSubCaption(QString::fromStdString(subText));
    progress_->SetSubPosition(subPos);
  }
  SetStatusText(2, TrFormat("%1: %2/100", caption, static_cast<int>(subPos)));
  // Let the windows map and repaint during a long read or write (the
  // progress window's first show, a window uncovered meanwhile). Input,
  // timers and network replies wait until the operation is over, so no
  // command, brush reload or update message runs in the middle of it.
  if (progress_ && (first || !progressPump_.isValid() || progressPump_.elapsed() >= 40)) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    progressPump_.start();
  }
}

void TRasFrame::EndProgress() {
  if (progress_ && progress_->isVisible()) progress_->close();
}

void TRasFrame::ManagerCompleted(const std::string& text, int32_t elapsedMs) {
  if (progress_) progress_->close();
  SetStatusText(2, TrFormat("%1:%2 sec", text, FixedText(elapsedMs / 1000.0, 3)));
}

}  // namespace tv::app
