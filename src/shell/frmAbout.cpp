/*
 * Builds the about box and answers the clicks in it. The constructor creates and lays out the
 * widgets, then Form_Load fills in what AboutBoxModel supplies. The two buttons reach their
 * handlers through signals, while the logo and the links are plain labels whose clicks arrive
 * through eventFilter. Links leave the program through openLink, and the system-information tool
 * is started by the model. The sound object is shared by picLogo_Click, which plays it, and by
 * done, closeEvent and the destructor, which stop it.
 */
#include "shell/frmAbout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "shell/AboutSound.h"
#include "shell/ShellFonts.h"

// Q_INIT_RESOURCE may not be used inside a namespace, so this helper stands at global scope. The
// constructor calls it before it loads the first picture from the ":/" paths.
static void initShellResources() { Q_INIT_RESOURCE(Shell); }

namespace kestrune {

namespace {
const QString kWarning = QStringLiteral(
    "Warning: this computer program is protected by copyright law and international treaties. Unauthorised "
    "reproduction or distribution of this program, or of any part of it, may result in severe civil and criminal "
    "penalties, and will be prosecuted to the maximum extent possible under the law.");

QLabel* makeLabel(QWidget* parent, const char* name, const QFont& font) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  return label;
}

// The links: pure blue, underlined, with the hand pointer.
QLabel* makeLink(QWidget* parent, const char* name, const QString& text) {
  // Font and palette are changed as copies and set back on the label, so no other widget turns
  // blue or underlined.
  QFont font = designFont(8.25);
  font.setUnderline(true);
  QLabel* label = makeLabel(parent, name, font);
  label->setText(text);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  label->setPalette(palette);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// Lit while the pointer is over it.
QToolButton* makeHoverButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // A tool button normally takes the focus from the Tab key only; StrongFocus lets a click give it
  // too.
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

// The hourglass while a link or the tool starts.
class BusyPointer {
 public:
  // Qt keeps override pointers on a stack, so each set needs exactly one restore. Tying the pair
  // to an object's lifetime gives that on every way out of the block.
  BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
  // A copy would restore once more than was set.
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};
}  // namespace

// The sound object is a child of the dialog and is deleted with it, so nothing here deletes it.
frmAbout::frmAbout(QWidget* owner) : QDialog(owner), sound_(new AboutSound(this)) {
  initShellResources();
  setObjectName(QStringLiteral("frmAbout"));
  // A caption and a close box, nothing to minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(designFont(8.25));

  picLogo = new QLabel(this);
  picLogo->setObjectName(QStringLiteral("picLogo"));
  picLogo->setPixmap(QPixmap(QStringLiteral(":/kestrune/shell/pictures/about.svg")));
  picLogo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  // QLabel has no signal for a click on a picture, so the dialog watches the label's events
  // itself.
  picLogo->installEventFilter(this);

  lblProductNameDesc = makeLabel(this, "lblProductNameDesc", designFont(15.75, true));
  lblVersion = makeLabel(this, "lblVersion", designFont(8.25, true));
  lblCopyright = makeLabel(this, "lblCopyright", designFont(8.25));
  lblDisclaimer = makeLabel(this, "lblDisclaimer", designFont(8.25));
  lblDisclaimer->setText(kWarning);
  lblDisclaimer->setWordWrap(true);
  lblSupportDesc = makeLabel(this, "lblSupportDesc", designFont(8.25, true));
  lblSupportDesc->setText(QStringLiteral("Support Website:"));
  lblSupportWeb = makeLink(this, "lblSupportWeb", AboutBoxModel::kSupportWebsite);
  lblSupportEmailDesc = makeLabel(this, "lblSupportEmailDesc", designFont(8.25, true));
  lblSupportEmailDesc->setText(QStringLiteral("Support e-mail:"));
  lblSupportEmail = makeLink(this, "lblSupportEmail", AboutBoxModel::kSupportEmail);
  for (QLabel* link : {lblSupportWeb, lblSupportEmail}) link->installEventFilter(this);

  cmdSysInfo = makeHoverButton(this, "cmdSysInfo");
  cmdSysInfo->setIcon(QIcon(QStringLiteral(":/kestrune/shell/pictures/sysinfo.svg")));
  cmdSysInfo->setIconSize(QSize(32, 32));
  cmdSysInfo->setToolTip(QStringLiteral("System Information"));
  cmdOK = makeHoverButton(this, "cmdOK");
  cmdOK->setText(QStringLiteral("OK"));
  cmdOK->setMinimumSize(84, 28);
  connect(cmdOK, &QToolButton::clicked, this, &frmAbout::cmdOK_Click);
  connect(cmdSysInfo, &QToolButton::clicked, this, &frmAbout::cmdSysInfo_Click);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(lblProductNameDesc);
  texts->addWidget(lblVersion);
  texts->addWidget(lblCopyright);
  texts->addSpacing(8);
  texts->addWidget(lblDisclaimer);
  // The stretch takes the spare height, which keeps the texts at the top beside the logo.
  texts->addStretch(1);

  auto* top = new QHBoxLayout;
  top->setSpacing(14);
  top->addWidget(picLogo, 0, Qt::AlignTop);
  top->addLayout(texts, 1);

  auto* support = new QGridLayout;
  support->setHorizontalSpacing(8);
  support->addWidget(lblSupportDesc, 0, 0);
  support->addWidget(lblSupportWeb, 0, 1);
  support->addWidget(lblSupportEmailDesc, 1, 0);
  support->addWidget(lblSupportEmail, 1, 1);
  // Column 2 holds no widget. It takes the spare width, so the links stay close to their
  // descriptions.
  support->setColumnStretch(2, 1);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(cmdSysInfo, 0, Qt::AlignRight);
  buttons->addWidget(cmdOK, 0, Qt::AlignRight);

  auto* bottom = new QHBoxLayout;
  bottom->addLayout(support, 1);
  bottom->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->addLayout(top, 1);
  layout->addWidget(rule);
  layout->addLayout(bottom);
  // A fixed size: the box has nothing to show in more room.
  lblDisclaimer->setFixedWidth(330);
  // The dialog follows its layout's size hint, so it still fits the texts that Form_Load sets
  // afterwards. The warning needs the fixed width above because the height of a wrapped label
  // depends on its width.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Form_Load writes into the labels, so it has to come after they are made.
  Form_Load();
  // cmdSysInfo was created earlier and precedes cmdOK in the tab order; the call makes OK the
  // button that Space presses first.
  cmdOK->setFocus();
}

// The body runs before QObject deletes the children, so sound_ is still valid here.
frmAbout::~frmAbout() { sound_->stop(); }

void frmAbout::Form_Load() {
  // 1. A logo file that cannot be read leaves the stored picture.
  if (!model_.LogoFilename.isEmpty()) {
    const QPixmap picture(model_.LogoFilename);
    if (!picture.isNull()) picLogo->setPixmap(picture);
  }
  // 2-4.
  setWindowTitle(model_.caption());
  lblProductNameDesc->setText(model_.productName());
  lblVersion->setText(model_.versionText());
  lblCopyright->setText(model_.copyrightText());
  // 5. A logo with something to play says so with its pointer.
  if (AboutBoxModel::hasSound()) picLogo->setCursor(Qt::PointingHandCursor);
}

void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() {
  // The inner block ends the hourglass before the message box opens; otherwise the user would have
  // to answer it under a wait pointer. The result is declared outside so that it outlives the
  // block.
  bool started = false;
  {
    BusyPointer busy;
    started = AboutBoxModel::StartSysInfo();
  }
  if (!started) messageBox(AboutBoxModel::kUnavailableMessage, mb::OkOnly, QString(), this);
}

void frmAbout::openLink(const QUrl& url) {
  // A missing mail program or browser is not reported.
  BusyPointer busy;
  QDesktopServices::openUrl(url);
}

void frmAbout::lblSupportEmail_Click() {
  // The address is the link's own text. The second argument joins the product name, a blank and
  // the version line as the box displays it.
  openLink(
      AboutBoxModel::mailUrl(lblSupportEmail->text(), model_.productName() + QLatin1Char(' ') + lblVersion->text()));
}

void frmAbout::lblSupportWeb_Click() { openLink(AboutBoxModel::webUrl(lblSupportWeb->text())); }

void frmAbout::picLogo_Click() {
  // The same test decides in Form_Load whether the logo gets the hand pointer, so pointer and
  // click agree.
  if (AboutBoxModel::hasSound()) sound_->play(AboutBoxModel::soundFile());
}

void frmAbout::done(int result) {
  // accept() and reject() both end here, which covers OK and Escape.
  sound_->stop();
  QDialog::done(result);
}

void frmAbout::closeEvent(QCloseEvent* event) {
  // QDialog's own handler rejects a visible dialog and so comes through done() as well. One
  // closing can therefore call stop() several times, also when nothing was played.
  sound_->stop();
  QDialog::closeEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first because the cast is valid for mouse events only. The event is not
  // consumed: after the handler it still goes to the base class and the label.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == picLogo) picLogo_Click();
    if (watched == lblSupportWeb) lblSupportWeb_Click();
    if (watched == lblSupportEmail) lblSupportEmail_Click();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kestrune
