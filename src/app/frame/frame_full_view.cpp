// Full view: the picture takes the whole window. The frame hides its tool
// bar, its tools tool bar and its right panel; the main form follows through
// SetOnInterfaceRefresh and removes its menu. Leaving full view shows again
// exactly what was shown before (a tool bar hidden by debug mode stays hidden).
#include <QToolBar>

#include "app/context/editor_actions.h"
#include "app/frame/ras_frame.h"

namespace tv::app {

void TRasFrame::SetFullView(bool on) {
  if (on == fullView_) return;
  QWidget* parts[3] = {ctrbarRas, tlbarTools, pnlRasLyr};
  SetLocked(true);
  if (on) {
    for (int i = 0; i < 3; ++i) {
      shownBeforeFullView_[i] = !parts[i]->isHidden();
      parts[i]->hide();
    }
  } else {
    for (int i = 0; i < 3; ++i) parts[i]->setVisible(shownBeforeFullView_[i]);
  }
  fullView_ = on;
  SetLocked(false);
  if (onInterfaceRefresh_) onInterfaceRefresh_(this);
  ViewportResized(CurrentBox());
  RenderCurrent();
  actions_->RefreshStates();
}

}  // namespace tv::app
