// TElidedLabel: a status panel. It asks for its preferred width but can
// shrink to a few characters, eliding its text at the right ("…"), and
// shows the whole text as its tool tip when it does not fit.
#pragma once
#include <QLabel>

namespace tv::app {

class TElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TElidedLabel(int preferredWidth, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int preferredWidth_;
};

}  // namespace tv::app
