#pragma once
// The behaviour of the display server's window frmServer, without the window: it hosts the DAB
// link server control Muxgate1, loads the services of services.ini into it, keeps each service's
// display text, scroll position and caption, chooses the shown service, scrolls its text and
// keeps the display modes. frmServer only shows what this says and forwards the user's input.
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "displayserver/ReceiverArtwork.h"
#include "displayserver/ServicesIni.h"
#include "displayserver/WindowState.h"

class QWidget;

namespace kestrune {
class Muxgate;
}

namespace kestrune::displayserver {

struct DisplayService {
  QString name;
  QString text;         // the latest text without CR and LF
  int width = 0;        // twips, measured with the text area's font when the text was set
  int measureWith = 0;  // while not 0: the font size of that moment, the width not yet measured
  int position = 0;     // twips: where the text is drawn
  QString caption;      // the window caption while this service is chosen
  bool clientLoggedOn = false;
};

// What the text area shows: one line of text at a place in twips (or nothing yet).
struct TextFrame {
  QString text;
  int x = 0;
  int y = 0;
  int fontSize = 0;
  int serial = 0;  // counts the redraws
};

class DisplayServer : public QObject {
  Q_OBJECT

 public:
  static const QString& productCaption();  // "Kestrune Ltd. Muxgate"
  static constexpr int kMsgTimeOut = 20;   // seconds the display keeps a text without a refresh

  explicit DisplayServer(QObject* parent = nullptr);
  ~DisplayServer() override;

  Muxgate& server() { return *Muxgate1; }
  QTimer& scrollTimer() { return tmrTextScroll; }

  // Window load: reads the window state, applies it, starts the server and the scroll.
  // False when the server could not be started (the window then closes).
  bool start(QWidget* owner = nullptr, const QString& servicesIniPath = {});
  // The state read at start: where the window goes.
  const WindowState& startState() const { return state_; }
  // Window close: writes the position (twips) and the modes to the registry.
  bool shutDown(int leftTwips, int topTwips);

  // Starting the server alone: services.ini (with the first-run prompts), the services, Listen.
  bool startServer(QWidget* owner = nullptr, const QString& servicesIniPath = {});
  // The last start failed with a report (a port that is none or cannot be listened on), rather
  // than ending because a prompt was cancelled. The report is also written to standard error.
  bool startRefused() const { return refused_; }
  // Why the last start ended when a first-run prompt gave nothing usable (cancelled, or no port),
  // for the line that says so; empty after a start that went on or was refused with a report.
  const QString& promptRefusal() const { return refusal_; }
  // Tests: listen on this port whatever services.ini says (0: a port the system chooses, which
  // server().boundPort() then gives).
  void setListenPortForTests(quint16 port) { portOverride_ = port; }
  // Adds one service to the server control and to the display; false when the control refused it.
  bool addServiceForDisplay(const ServiceEntry& entry);

  // The display.
  bool miniMode() const { return state_.miniMode; }
  bool alwaysOnTop() const { return state_.alwaysOnTop; }
  QRect textArea() const;  // twips, in the receiver picture (full) or the window (mini)
  int fontSize() const;
  static QFont fontFor(int size);
  QFont textFont() const { return fontFor(fontSize()); }
  int textWidth(const QString& text) const;  // twips, with the current font
  static int letterHeightTwips(int size);    // the height of a line of text at that font size
  int chosenService() const { return chosen_; }
  int checkedMenuService() const { return menuChecked_; }
  int serviceCount() const { return int(services_.size()); }
  const DisplayService& service(int number) const { return measured(services_.at(size_t(number - 1))); }
  QString caption() const { return caption_; }
  bool captionShown() const { return captionShown_; }
  bool buttonPressed(bool left) const { return left ? leftPressed_ : rightPressed_; }
  const TextFrame& frame() const { return frame_; }

  // User commands.
  void scrollStep();
  void mouseDown(Qt::MouseButton button, QPoint twips);
  void mouseUp();
  void chooseFromMenu(int number);
  void toggleMiniMode();
  void toggleAlwaysOnTop();
  void toggleShowCaption();

 signals:
  void captionChanged(const QString& caption);
  void frameChanged();        // the text area is to be redrawn from frame()
  void displayModeChanged();  // picture shown or hidden, text area moved
  void alwaysOnTopChanged(bool on);
  void buttonDrawn(ButtonImage image, QPoint pixel);
  void popupRequested();
  void menuChanged();  // entries or check marks changed

 private:
  int findService(const QString& name) const;  // 0 when not listed
  // The service with its text's width measured. A new text is measured when it is first needed
  // (the first scroll step that can reach its end): texts sent back to back are not laid out.
  const DisplayService& measured(DisplayService& s) const;
  void showText(const QString& name, const QString& text);
  void onClientLogin(const QString& service, bool ok, const QString& ip, const QString& host);
  void onClientTerminate(const QString& service);
  void applyDisplayMode();
  void setCaption(const QString& caption);
  void pressButton(bool left);

  void refuseStart(const QString& context, const QString& description);

  std::unique_ptr<Muxgate> Muxgate1;
  bool refused_ = false;
  QString refusal_;
  std::optional<quint16> portOverride_;
  QTimer tmrTextScroll;
  WindowState state_;
  mutable std::vector<DisplayService> services_;
  int chosen_ = 0;
  int menuChecked_ = 0;
  bool leftPressed_ = false;
  bool rightPressed_ = false;
  bool captionShown_ = true;
  QString caption_;
  TextFrame frame_;
};

}  // namespace kestrune::displayserver
