/*
 * Builds the support-file dialog and keeps its controls in step with a SupportFileModel. User
 * changes travel through signals to the model, and the model's state comes back through refresh(),
 * which copies one SupportFileControls into the widgets. The refreshing_ flag separates the two
 * directions, so that a refresh is not taken for user input. Making a file runs inside a button
 * click while events are still handled; the closing code therefore asks model_->busy() first and
 * uses closeWhenIdle_ to put a close off until the run has ended.
 */
#include "shell/frmSupportFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/EventWait.h"
#include "shell/ShellWindows.h"
#include "shell/SupportFileModel.h"
#include "supportfile/SupportFileGenerator.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"

// Stays outside the namespace: Q_INIT_RESOURCE declares an external function, and inside kestrune
// that declaration would name a function that does not exist.
static void initSupportFileResources() { Q_INIT_RESOURCE(SupportFile); }

namespace kestrune {

namespace {
// Becomes null by itself when the window is deleted, which is how showWindow() knows that it must
// create a new one.
QPointer<frmSupportFile> g_window;

// Calling setText() moves the cursor to the end. While the user types, the model's refresh brings
// back the text already in the box, and the comparison leaves the cursor where it is, for example
// between the 1 and the 3 of "123".
void setTextKeepingCursor(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}
}  // namespace

// The order of the steps matters: resources before the icons are loaded, widgets before the model
// that receives this view, the model before the signals that use it, and the first refresh() last.
frmSupportFile::frmSupportFile(QWidget* owner, std::unique_ptr<SupportFileGenerator> generator,
                               PlayoutGeneralInterface* general, CartStore* store)
    : QDialog(owner) {
  initSupportFileResources();
  setObjectName(QStringLiteral("frmSupportFile"));
  setWindowTitle(QStringLiteral("Create Kestrune Support File"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The widget pointers have no value until build() has run, and the view methods handed to the
  // model use them.
  build();
  model_ = std::make_unique<SupportFileModel>(*this, std::move(generator), general, store);
  // The generator opens its save dialog over this window.
  model_->generator().setOwner(this);
  connectControls();
  refresh();
}

frmSupportFile::~frmSupportFile() {
  // The override cursor belongs to the whole application, so a window destroyed while busy would
  // otherwise leave the wait cursor behind.
  setBusyPointer(false);
  // The model's generator may still call back while the model goes: it goes first.
  model_.reset();
}

void installSupportFileWindow() {
  shellWindowOpeners().showSupportFile = [](QWidget* owner) { frmSupportFile::showWindow(owner); };
}

frmSupportFile* frmSupportFile::showWindow(QWidget* owner) {
  // The owner counts only when a window is created; with one already open the argument has no
  // effect.
  if (!g_window) {
    g_window = new frmSupportFile(owner);
    // Closing deletes the window, so the next call starts with a fresh model and does not bring
    // back the old entries.
    g_window->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Shown with show() and not exec(), so the caller goes on at once. The two calls after it matter
  // for a window that was already open behind others.
  g_window->show();
  g_window->raise();
  g_window->activateWindow();
  return g_window;
}

// Creates the widgets and layouts without reading the model; the values and most enabled states
// come from refresh(). Qt's parent ownership frees the widgets, so the raw pointers are never
// deleted here.
void frmSupportFile::build() {
  auto* layout = new QVBoxLayout(this);

  // The support ID as "[KZN" digits "]".
  auto* idRow = new QHBoxLayout;
  lblSupportIDDesc = new QLabel(QStringLiteral("Kestrune Support &ID:"), this);
  lblSupportIDPrefix = new QLabel(QStringLiteral("[KZN"), this);
  txtSupportID = new QLineEdit(this);
  txtSupportID->setObjectName(QStringLiteral("txtSupportID"));
  txtSupportID->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  txtSupportID->setMaximumWidth(twipsToPixelsX(this, 1600));
  Label1 = new QLabel(QStringLiteral("]"), this);
  lblSupportIDDesc->setBuddy(txtSupportID);
  idRow->addWidget(lblSupportIDDesc);
  idRow->addSpacing(6);
  idRow->addWidget(lblSupportIDPrefix);
  idRow->addWidget(txtSupportID);
  idRow->addWidget(Label1);
  idRow->addStretch(1);
  layout->addLayout(idRow);

  tbsOptions = new QTabWidget(this);
  tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
  // Has no parent yet; addTab() below hands the page to the tab widget, which then owns it.
  auto* page = new QWidget;
  auto* pageLayout = new QVBoxLayout(page);

  fraInformation = new QGroupBox(QStringLiteral("Information to include:"), page);
  fraInformation->setObjectName(QStringLiteral("fraInformation"));
  auto* info = new QGridLayout(fraInformation);
  chkLogFiles = new QCheckBox(QStringLiteral("Send Cart Play Log Files"), fraInformation);
  chkLogFiles->setObjectName(QStringLiteral("chkLogFiles"));
  lblStartDate = new QLabel(QStringLiteral("Start Date:"), fraInformation);
  dtpStartDate = new QDateEdit(fraInformation);
  dtpStartDate->setObjectName(QStringLiteral("dtpStartDate"));
  lblEndDate = new QLabel(QStringLiteral("End Date:"), fraInformation);
  dtpEndDate = new QDateEdit(fraInformation);
  dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
  for (QDateEdit* picker : {dtpStartDate, dtpEndDate}) picker->setCalendarPopup(true);
  lblStartDate->setBuddy(dtpStartDate);
  lblEndDate->setBuddy(dtpEndDate);
  auto* dates = new QHBoxLayout;
  dates->addWidget(lblStartDate);
  dates->addWidget(dtpStartDate);
  dates->addSpacing(12);
  dates->addWidget(lblEndDate);
  dates->addWidget(dtpEndDate);
  dates->addStretch(1);
  info->addWidget(chkLogFiles, 0, 0, 1, 2);
  info->addLayout(dates, 1, 0, 1, 2);

  chkSoundrack = new QCheckBox(QStringLiteral("Send Soundrack Information"), fraInformation);
  chkSoundrack->setObjectName(QStringLiteral("chkSoundrack"));
  chkSendDirectory = new QCheckBox(QStringLiteral("Send Kestrune &Directory"), fraInformation);
  chkSendDirectory->setObjectName(QStringLiteral("chkSendDirectory"));
  info->addWidget(chkSoundrack, 2, 0, 1, 2);
  info->addWidget(chkSendDirectory, 3, 0, 1, 2);

  chkSendCart = new QCheckBox(QStringLiteral("Include audio for carts:"), fraInformation);
  chkSendCart->setObjectName(QStringLiteral("chkSendCart"));
  listCarts = new QListWidget(fraInformation);
  listCarts->setObjectName(QStringLiteral("listCarts"));
  listCarts->setMinimumHeight(twipsToPixelsY(this, 1100));
  cmdAddCart = new QToolButton(fraInformation);
  cmdAddCart->setObjectName(QStringLiteral("cmdAddCart"));
  cmdAddCart->setIcon(QIcon(QStringLiteral(":/kestrune/supportfile/cartadd.svg")));
  cmdAddCart->setToolTip(QStringLiteral("Add a cart"));
  cmdRemoveCart = new QToolButton(fraInformation);
  cmdRemoveCart->setObjectName(QStringLiteral("cmdRemoveCart"));
  cmdRemoveCart->setIcon(QIcon(QStringLiteral(":/kestrune/supportfile/cartremove.svg")));
  cmdRemoveCart->setToolTip(QStringLiteral("Remove the selected cart"));
  auto* cartButtons = new QVBoxLayout;
  cartButtons->addWidget(cmdAddCart);
  cartButtons->addWidget(cmdRemoveCart);
  cartButtons->addStretch(1);
  info->addWidget(chkSendCart, 4, 0, 1, 2);
  info->addWidget(listCarts, 5, 0);
  info->addLayout(cartButtons, 5, 1);

  chkSendLog = new QCheckBox(QStringLiteral("Send Station Database:"), fraInformation);
  chkSendLog->setObjectName(QStringLiteral("chkSendLog"));
  lblStationDatabaseDescription = new QLabel(fraInformation);
  lblStationDatabaseDescription->setObjectName(QStringLiteral("lblStationDatabaseDescription"));
  lblStationDatabaseDescription->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A label normally lets its parent show through; filling makes its own background colour
  // visible.
  lblStationDatabaseDescription->setAutoFillBackground(true);
  lblStationDBFileName = new QLabel(fraInformation);
  lblStationDBFileName->setObjectName(QStringLiteral("lblStationDBFileName"));
  lblStationDBFileName->hide();
  cmdSelectStationDatabase = new QPushButton(QStringLiteral("&Choose"), fraInformation);
  cmdSelectStationDatabase->setObjectName(QStringLiteral("cmdSelectStationDatabase"));
  auto* station = new QHBoxLayout;
  station->addWidget(chkSendLog);
  station->addWidget(lblStationDatabaseDescription, 1);
  station->addWidget(cmdSelectStationDatabase);
  info->addLayout(station, 6, 0, 1, 2);
  pageLayout->addWidget(fraInformation);

  fraReason = new QGroupBox(QStringLiteral("&Reason for sending Support File:"), page);
  fraReason->setObjectName(QStringLiteral("fraReason"));
  auto* reasonLayout = new QVBoxLayout(fraReason);
  txtReason = new QPlainTextEdit(fraReason);
  txtReason->setObjectName(QStringLiteral("txtReason"));
  txtReason->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the box for the next control and does not insert a tab character.
  txtReason->setTabChangesFocus(true);
  txtReason->setMinimumHeight(twipsToPixelsY(this, 1000));
  reasonLayout->addWidget(txtReason);
  pageLayout->addWidget(fraReason, 1);
  tbsOptions->addTab(page, QStringLiteral("Options"));
  layout->addWidget(tbsOptions, 1);

  auto* buttons = new QHBoxLayout;
  cmdEditPerson = new QPushButton(QStringLiteral("Edit Personal Details"), this);
  cmdEditPerson->setObjectName(QStringLiteral("cmdEditPerson"));
  cmdMakeFile = new QPushButton(QStringLiteral("Make File"), this);
  cmdMakeFile->setObjectName(QStringLiteral("cmdMakeFile"));
  cmdMakeFile->setDefault(true);
  for (QPushButton* b : {cmdEditPerson, cmdMakeFile}) b->setMinimumWidth(twipsToPixelsX(this, 1215));
  buttons->addWidget(cmdEditPerson);
  buttons->addStretch(1);
  buttons->addWidget(cmdMakeFile);
  layout->addLayout(buttons);

  // The busy panel lies over the options while the file is made and sent.
  pnlStatus = new QFrame(this);
  // Deliberately in no layout: a layout would give the panel room of its own, while
  // placeStatusPanel() lays it over the tabs.
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  pnlStatus->setFrameStyle(QFrame::Panel | QFrame::Raised);
  pnlStatus->setLineWidth(2);
  pnlStatus->setAutoFillBackground(true);
  auto* statusLayout = new QVBoxLayout(pnlStatus);
  lblStatus = new QLabel(pnlStatus);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setAlignment(Qt::AlignCenter);
  QFont bold = lblStatus->font();
  bold.setBold(true);
  lblStatus->setFont(bold);
  prgProgress = new QProgressBar(pnlStatus);
  prgProgress->setObjectName(QStringLiteral("prgProgress"));
  // The model's progress is a percentage and goes into the bar unchanged.
  prgProgress->setRange(0, 100);
  cmdStop = new QPushButton(QStringLiteral("Stop"), pnlStatus);
  cmdStop->setObjectName(QStringLiteral("cmdStop"));
  // Push buttons in a dialog become the default when they take the focus; this keeps Stop from
  // taking that role from Make File.
  cmdStop->setAutoDefault(false);
  cmdStop->setMinimumWidth(twipsToPixelsX(this, 1215));
  statusLayout->addStretch(1);
  statusLayout->addWidget(lblStatus);
  statusLayout->addWidget(prgProgress);
  statusLayout->addWidget(cmdStop, 0, Qt::AlignHCenter);
  statusLayout->addStretch(1);
  pnlStatus->hide();

  resize(twipsToPixelsX(this, 7000), twipsToPixelsY(this, 7400));
}

// Needs both the widgets and model_. Handlers for signals that a program's own setter can also
// raise test refreshing_, so only changes made outside refresh() reach the model.
void frmSupportFile::connectControls() {
  ControlTools::SelectAllOnFocus(txtSupportID);
  ControlTools::FilterTypedKeys(txtSupportID, 1);
  // Sends the box's focus events through eventFilter().
  txtReason->installEventFilter(this);

  connect(txtSupportID, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!refreshing_) model_->setSupportId(text);
  });
  connect(txtReason, &QPlainTextEdit::textChanged, this, [this] {
    if (!refreshing_) model_->setReason(txtReason->toPlainText());
  });
  connect(dtpStartDate, &QDateEdit::dateChanged, this, [this](QDate d) {
    if (!refreshing_) model_->setStartDate(d);
  });
  connect(dtpEndDate, &QDateEdit::dateChanged, this, [this](QDate d) {
    if (!refreshing_) model_->setEndDate(d);
  });
  // Unlike clicked, toggled also fires for setChecked(). Without the test, refresh() setting this
  // box would run the model's click handling as if the user had ticked it.
  connect(chkLogFiles, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) model_->chkLogFiles_Click(on);
  });
  connect(chkSoundrack, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) model_->setSoundrack(on);
  });
  connect(chkSendCart, &QCheckBox::toggled, this, [this](bool on) {
    if (!refreshing_) model_->chkSendCart_Click(on);
  });
  // Clearing and refilling the list changes the current row too, so a refresh would otherwise
  // report rows that nobody chose.
  connect(listCarts, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_) model_->listCarts_Click(row);
  });
  // The button handlers need no refreshing_ test, because enabling or disabling a button does not
  // emit clicked.
  connect(cmdAddCart, &QToolButton::clicked, this, [this] { model_->cmdAddCart_Click(); });
  connect(cmdRemoveCart, &QToolButton::clicked, this, [this] { model_->cmdRemoveCart_Click(); });
  connect(cmdEditPerson, &QPushButton::clicked, this, [this] { model_->cmdEditPerson_Click(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { model_->cmdStop_Click(); });
  // Goes through makeFile() and not straight to the model, so that a postponed close can follow
  // the run.
  connect(cmdMakeFile, &QPushButton::clicked, this, &frmSupportFile::makeFile);
}

void frmSupportFile::makeFile() {
  // Events are handled during the run and the window may be destroyed in it. The guarded pointer
  // is tested before any member is read again.
  QPointer<frmSupportFile> self(this);
  model_->cmdMakeFile_Click();
  // A close asked for by the program during the run (not by the user) happens now.
  if (self && closeWhenIdle_) {
    // Cleared first, so that one request leads to one close.
    closeWhenIdle_ = false;
    // The close waits for the event loop, which lets the click handler return before the window
    // goes. With the window as context, the timer does nothing if the window is already gone.
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

// Writes the model's whole state into the widgets, so the model may call it after any change
// without saying what changed. Text and list contents are replaced only when they differ, because
// replacing them loses the cursor or the scroll position.
void frmSupportFile::refresh() {
  const SupportFileControls& c = model_->controls();
  // Must be up before the first setter, since the setters emit the same signals as the user's own
  // changes.
  refreshing_ = true;
  setTextKeepingCursor(txtSupportID, c.supportId);
  ControlTools::SetControlEnabled(txtSupportID, c.supportIdEnabled);
  // Replacing the text of this box also drops its undo history, one more reason to compare first.
  if (txtReason->toPlainText() != c.reason) txtReason->setPlainText(c.reason);
  ControlTools::SetControlEnabled(txtReason, c.reasonEnabled);
  fraInformation->setEnabled(c.informationFrameEnabled);
  fraReason->setEnabled(c.reasonFrameEnabled);

  chkLogFiles->setChecked(c.logFiles);
  dtpStartDate->setDate(c.startDate);
  dtpEndDate->setDate(c.endDate);
  dtpStartDate->setEnabled(c.datePickersEnabled);
  dtpEndDate->setEnabled(c.datePickersEnabled);
  lblStartDate->setEnabled(c.dateLabelsEnabled);
  lblEndDate->setEnabled(c.dateLabelsEnabled);
  chkSoundrack->setChecked(c.soundrack);
  chkSoundrack->setEnabled(c.soundrackEnabled);
  chkSendDirectory->setChecked(c.sendDirectory);
  chkSendDirectory->setEnabled(c.sendDirectoryEnabled);

  chkSendCart->setChecked(c.sendCart);
  chkSendCart->setEnabled(c.sendCartEnabled);
  // The texts in the list are compared with the model's as a whole, order included. With "A, B"
  // shown and "B, A" wanted the list is rebuilt; with equal lists it keeps its items and scroll
  // position.
  QStringList shown;
  for (int i = 0; i < listCarts->count(); ++i) shown << listCarts->item(i)->text();
  if (shown != c.carts) {
    listCarts->clear();
    listCarts->addItems(c.carts);
  }
  // A selectedCart of -1 means no cart: the current row is unset and the selection is cleared as
  // well, since Qt keeps the two separately.
  listCarts->setCurrentRow(c.selectedCart);
  if (c.selectedCart < 0) listCarts->clearSelection();
  // The list has the window colour while it can be used, the button face while it cannot.
  ControlTools::SetControlEnabled(listCarts, c.cartListEnabled);
  cmdAddCart->setEnabled(c.addCartEnabled);
  cmdRemoveCart->setEnabled(c.removeCartEnabled);

  chkSendLog->setChecked(c.sendLog);
  chkSendLog->setEnabled(c.sendLogEnabled);
  ControlTools::SetControlEnabled(lblStationDatabaseDescription, c.stationDatabaseEnabled);
  lblStationDBFileName->setEnabled(c.stationDatabaseEnabled);
  cmdSelectStationDatabase->setEnabled(c.stationDatabaseEnabled);

  cmdMakeFile->setEnabled(c.makeFileEnabled);
  cmdEditPerson->setEnabled(c.editPersonEnabled);

  lblStatus->setText(c.statusText);
  prgProgress->setValue(c.progress);
  cmdStop->setEnabled(c.stopEnabled);
  // The panel is placed before it is shown, so it does not flash at an old position, and raised
  // because its siblings could lie above it.
  if (c.statusVisible) {
    placeStatusPanel();
    pnlStatus->show();
    pnlStatus->raise();
  } else {
    pnlStatus->hide();
  }
  // Lowered only after the last setter, because a signal from any of them would otherwise go back
  // to the model.
  refreshing_ = false;
  // The step in progress shows at once, even while the work keeps the event loop busy.
  if (isVisible()) repaint();
}

// Centres the panel on the tabs, at its fixed size or 24 pixels less than the tabs, whichever is
// smaller. With tabs at x 9 and 300 wide, the width is at most 276, the centre is 158 and the left
// edge becomes 158 - 138 = 20. Both widgets are children of the dialog, so the coordinates need no
// conversion.
void frmSupportFile::placeStatusPanel() {
  const QRect options = tbsOptions->geometry();
  const int width = std::min(options.width() - 24, twipsToPixelsX(this, 5200));
  const int height = std::min(options.height() - 24, twipsToPixelsY(this, 1900));
  pnlStatus->setGeometry(options.center().x() - width / 2, options.center().y() - height / 2, width, height);
}

// The panel is in no layout and must be moved by hand when the window changes size, hidden or not.
void frmSupportFile::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  placeStatusPanel();
}

void frmSupportFile::setFocusTo(Control control) {
  switch (control) {
    case Control::Reason:
      txtReason->setFocus();
      break;
    case Control::AddCart:
      cmdAddCart->setFocus();
      break;
    case Control::SupportId:
      txtSupportID->setFocus();
      break;
  }
}

void frmSupportFile::setBusyPointer(bool busy) {
  // Qt keeps override cursors on a stack. Two calls with true and one with false would leave a
  // wait cursor on it; acting only on a change keeps one push for each pop.
  if (busy == busyPointer_) return;
  busyPointer_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void frmSupportFile::scrollCartToTop(int index) {
  // An index outside the list, such as -1, gives no item and nothing scrolls.
  if (QListWidgetItem* item = listCarts->item(index)) listCarts->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// Slots of this window, Stop among them, can run before this returns, so the caller must expect
// the model's state to have changed.
void frmSupportFile::letEventsRun() { processPendingEvents(); }

// Watches the focus of the reason box without consuming anything. While the box has the focus,
// Make File is not the default button; it becomes the default again when the focus leaves.
bool frmSupportFile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtReason) {
    if (event->type() == QEvent::FocusIn) {
      // The placeholder is selected so that typing replaces it (after the box has placed the
      // cursor for the click that brought the focus); Enter starts a new line.
      QTimer::singleShot(0, txtReason, [this] {
        if (txtReason->toPlainText().contains(SupportFileModel::reasonPlaceholder(), Qt::CaseInsensitive))
          ControlTools::SelectAllText(txtReason);
      });
      cmdMakeFile->setDefault(false);
    } else if (event->type() == QEvent::FocusOut) {
      cmdMakeFile->setDefault(true);
    }
  }
  // The base class gives the answer, so the box still receives its focus events.
  return QDialog::eventFilter(watched, event);
}

// Asks the model before closing, and a refusal leaves the window as it is, without the postponed
// close that reject() sets up. After consent, close() still passes through closeEvent().
void frmSupportFile::userClose() {
  if (!model_->Form_QueryUnload()) return;
  close();
}

void frmSupportFile::keyPressEvent(QKeyEvent* event) {
  // QDialog turns Esc into reject(), which would stop a running job. Taking the key here first
  // lets the model refuse instead.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    userClose();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmSupportFile::reject() {
  // Not the user's own close (Esc comes through keyPressEvent): while busy the run is stopped
  // and the window closes once it has ended.
  if (model_->busy()) {
    closeWhenIdle_ = true;
    model_->cmdStop_Click();
    return;
  }
  // Uses close() and not QDialog::reject(), so that closeEvent() decides and the window is deleted
  // on closing.
  close();
}

// Does not call the base handler, which would answer with reject() and so lead back to close().
// While busy the event is refused in either case; what differs is whether the run goes on.
void frmSupportFile::closeEvent(QCloseEvent* event) {
  if (model_->busy()) {
    event->ignore();
    // Spontaneous events come from the window system, such as a click on the close box; a call of
    // close() in the program is not spontaneous and stops the run, after which makeFile() closes
    // the window.
    if (event->spontaneous()) {
      model_->Form_QueryUnload();  // the close box: says why and stays open
    } else {
      closeWhenIdle_ = true;
      model_->cmdStop_Click();
    }
    return;
  }
  event->accept();
}

}  // namespace kestrune
