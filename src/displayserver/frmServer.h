#pragma once
// The display server's one window: the receiver picture with the scrolling text, the two
// service buttons and the pop-up menu. The behaviour lives in DisplayServer; the window shows
// it and forwards the user's input.
#include <QWidget>
#include <vector>

#include "displayserver/DisplayServer.h"
#include "widgets/FramePacer.h"

class QAction;
class QMenu;

namespace kestrune::displayserver {

class ReceiverPicture;
class TextArea;

class frmServer : public QWidget {
  Q_OBJECT

 public:
  explicit frmServer(QWidget* parent = nullptr);
  ~frmServer() override;

  DisplayServer& model() { return model_; }
  // The window's load: restores the stored place and modes and starts the server. False when the
  // server could not be started; the caller then closes the window.
  bool start(const QString& servicesIniPath = {});

  ReceiverPicture* picDABFrontEnd() const { return picDABFrontEnd_; }
  TextArea* picText() const { return picText_; }
  QMenu* popupMenu() const { return mnuPopup_; }
  QAction* mnuMiniMode() const { return mnuMiniMode_; }
  QAction* mnuAlwaysOnTop() const { return mnuAlwaysOnTop_; }
  QAction* mnuShowCaption() const { return mnuShowCaption_; }
  const std::vector<QAction*>& serviceEntries() const { return mnuServices_; }
  bool closed() const { return closed_; }
  bool startRefused() const { return model_.startRefused(); }
  QString promptRefusal() const { return model_.promptRefusal(); }

 signals:
  void windowClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void layoutForMode();
  void scheduleRedraw();
  void redrawText();
  void syncMenu();
  void applyAlwaysOnTop(bool on);
  void openPopup();

  DisplayServer model_;
  FramePacer* redraw_ = nullptr;
  ReceiverPicture* picDABFrontEnd_;
  TextArea* picText_;
  QMenu* mnuPopup_;
  QAction* mnuMiniMode_;
  QAction* mnuAlwaysOnTop_;
  QAction* mnuShowCaption_;
  QAction* mnuCaptionSeparator_;
  QAction* mnuServicesSeparator_;
  std::vector<QAction*> mnuServices_;
  bool closed_ = false;
};

}  // namespace kestrune::displayserver
