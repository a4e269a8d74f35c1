#include "shell/frmMain.h"

#include <QIcon>
#include <QMdiArea>
#include <QMenuBar>
#include <QThread>

#include "console/ui/frmService.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "shell/MainMenus.h"
#include "shell/SleepPrevention.h"
#include "widgets/PaintPacer.h"

static void initShellResources() { Q_INIT_RESOURCE(Shell); }

namespace kestrune {

namespace {
QPointer<frmMain> g_mainWindow;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  initShellResources();
  g_mainWindow = this;
  setServiceWindowHost(this);
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(ProgramIdentity::current().title);
  setWindowIcon(QIcon(QStringLiteral(":/kestrune/shell/pictures/kiv.svg")));
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(mdiArea_);
  // The service windows change with every controller line and every output's progress: the main
  // window, which paints them all, is painted at most once per frame of the screen.
  new PaintPacer(this);
  menus_ = std::make_unique<MainMenus>(menuBar(), this);
  connectServiceMenus();
  connectMenus();
  mainLoopLevel_ = thread()->loopLevel();
  queuedCloseTimer_.setInterval(20);
  connect(&queuedCloseTimer_, &QTimer::timeout, this, &frmMain::runQueuedClose);
  connectOutputMenus();
  // One service window wide and the least height the window may have, until the services size it.
  resize(800, 287);
}

frmMain::~frmMain() {
  // The program that the system closed has ended (a test goes on with the next one).
  if (shutdownRequested_) UserInterface::setUnattended(false);
  if (g_mainWindow == this) g_mainWindow = nullptr;
  if (serviceWindowHost() == this) setServiceWindowHost(nullptr);
}

frmMain* frmMain::instance() { return g_mainWindow; }

QString frmMain::HelpFileName() { return {}; }

void frmMain::Speak(const QString&) {}

void frmMain::StopSpeaking() {}

}  // namespace kestrune
