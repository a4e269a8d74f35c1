/*
 * Shows and edits a File/FTP output through a working model, so the controls never touch the
 * output itself. editOutput stores the output in clsOutput, Form_Load copies it into the model,
 * and the signal handlers write each edit back to the model. refresh carries the model into the
 * controls, and UpdateFilesGrid does the same for the file table. While either runs, refreshing_
 * is set so that the signals they cause are not taken for edits. OK replaces clsOutput with an
 * output built from the model, and the other ways out empty it.
 */
#include "outputs/file/ui/frmFileOutputProperties.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "outputs/file/ui/frmGetFileParameters.h"
#include "platform/UserInterface.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function where it is used, and
// inside kestrune the linker would look for it under the wrong name. The call makes sure the icons
// are registered when they are linked in from a static library.
static void initFileOutputDialogResources() { Q_INIT_RESOURCE(FileOutputIcons); }

namespace kestrune {

namespace {

// QLineEdit::setText moves the cursor to the end and drops the selection and undo steps even when
// the text is the same. Skipping equal text lets refresh run without disturbing a box the user is
// working in.
void setText(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

}  // namespace

// The order matters: the control pointers have no value until buildControls has run, and both
// connectControls and refresh use them. The refresh shows an empty model; the real values arrive
// with Form_Load.
frmFileOutputProperties::frmFileOutputProperties(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  initFileOutputDialogResources();
  setObjectName(QStringLiteral("frmFileOutputProperties"));
  setWindowTitle(QStringLiteral("File/FTP Output Properties"));
  buildControls();
  connectControls();
  refresh();
}

// Many controls are created without a parent. Adding them to a layout that is installed on a
// widget hands them to that widget, which then deletes them, so a control left out of every layout
// would be neither shown in place nor freed.
void frmFileOutputProperties::buildControls() {
  // ---- Heading banner ----
  auto* banner = new QWidget(this);
  // A plain child widget does not paint its own background by default, so without this the white
  // set below would not show.
  banner->setAutoFillBackground(true);
  {
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, Qt::white);
    banner->setPalette(pal);
  }
  auto* icon = new QLabel(banner);
  icon->setPixmap(QIcon(QStringLiteral(":/kestrune/outputs/web/icons/fileftp.svg")).pixmap(32, 32));
  lblOutputType = new QLabel(QStringLiteral("Update a File or FTP/Web Site"), banner);
  lblOutputType->setObjectName(QStringLiteral("lblOutputType"));
  QFont heading = lblOutputType->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.25);
  lblOutputType->setFont(heading);
  auto* bannerLayout = new QHBoxLayout(banner);
  bannerLayout->addWidget(icon);
  bannerLayout->addWidget(lblOutputType, 1);

  tbsOptions = new QTabWidget(this);
  tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
  auto* page = new QWidget;

  // ---- FTP server ----
  fraFTPServer = new QGroupBox(page);
  chkUseFTPServer = new QCheckBox(QStringLiteral("Publish to an FTP Server:"));
  chkUseFTPServer->setObjectName(QStringLiteral("chkUseFTPServer"));
  lblFTPServerAddressDesc = new QLabel(QStringLiteral("Server Address:"));
  txtFTPServerAddress = new QLineEdit;
  txtFTPServerAddress->setObjectName(QStringLiteral("txtFTPServerAddress"));
  lbFTPlPortNumberDesc = new QLabel(QStringLiteral("Port:"));
  txtFTPPortNumber = new QLineEdit;
  txtFTPPortNumber->setObjectName(QStringLiteral("txtFTPPortNumber"));
  // Five characters are enough for the highest port, 65535.
  txtFTPPortNumber->setMaxLength(5);
  lblUsernameDesc = new QLabel(QStringLiteral("&Username:"));
  txtUsername = new QLineEdit;
  txtUsername->setObjectName(QStringLiteral("txtUsername"));
  lblUsernameDesc->setBuddy(txtUsername);
  lblPasswordDesc = new QLabel(QStringLiteral("P&assword:"));
  txtPassword = new QLineEdit;
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  lblPasswordDesc->setBuddy(txtPassword);
  chkFTPPassiveMode = new QCheckBox(QStringLiteral("Use FTP Passive Mode"));
  chkFTPPassiveMode->setObjectName(QStringLiteral("chkFTPPassiveMode"));
  chkWEBUseProxy = new QCheckBox(QStringLiteral("Use a Pro&xy Server:"));
  chkWEBUseProxy->setObjectName(QStringLiteral("chkWEBUseProxy"));
  txtWebProxyName = new QLineEdit;
  txtWebProxyName->setObjectName(QStringLiteral("txtWebProxyName"));
  lblWebProxyPort = new QLabel(QStringLiteral("Po&rt:"));
  txtWebProxyPort = new QLineEdit;
  txtWebProxyPort->setObjectName(QStringLiteral("txtWebProxyPort"));
  txtWebProxyPort->setMaxLength(5);
  lblWebProxyPort->setBuddy(txtWebProxyPort);
  // Sizes are given in twips, 1440 to the inch. At 96 pixels to the inch 735 twips come to 49
  // pixels.
  const int portWidth = twipsToPixelsX(this, 735);
  txtFTPPortNumber->setFixedWidth(portWidth);
  txtWebProxyPort->setFixedWidth(portWidth);
  auto* ftp = new QGridLayout(fraFTPServer);
  ftp->addWidget(chkUseFTPServer, 0, 0, 1, 4);
  ftp->addWidget(lblFTPServerAddressDesc, 1, 0);
  ftp->addWidget(txtFTPServerAddress, 1, 1);
  ftp->addWidget(lbFTPlPortNumberDesc, 1, 2, Qt::AlignRight);
  ftp->addWidget(txtFTPPortNumber, 1, 3);
  ftp->addWidget(lblUsernameDesc, 2, 0);
  ftp->addWidget(txtUsername, 2, 1);
  ftp->addWidget(lblPasswordDesc, 3, 0);
  ftp->addWidget(txtPassword, 3, 1);
  ftp->addWidget(chkFTPPassiveMode, 4, 0, 1, 4);
  ftp->addWidget(chkWEBUseProxy, 5, 0);
  ftp->addWidget(txtWebProxyName, 5, 1);
  ftp->addWidget(lblWebProxyPort, 5, 2, Qt::AlignRight);
  ftp->addWidget(txtWebProxyPort, 5, 3);
  ftp->setColumnStretch(1, 1);

  // ---- Files ----
  fraFileList = new QGroupBox(QStringLiteral("List of files to update:"), page);
  // Starts without rows, and UpdateFilesGrid sets their number. The four columns are the file's
  // number, source, destination and update text, in the order in which that method fills them.
  grdFiles = new QTableWidget(0, 4, fraFileList);
  grdFiles->setObjectName(QStringLiteral("grdFiles"));
  grdFiles->setHorizontalHeaderLabels(
      {QString(), QStringLiteral("Source"), QStringLiteral("Destination"), QStringLiteral("Update?")});
  grdFiles->verticalHeader()->hide();
  grdFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  grdFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Cells cannot be edited in place, so a double click is free to open the entry's own dialog.
  grdFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdFiles->setColumnWidth(0, twipsToPixelsX(this, 200));
  grdFiles->setColumnWidth(1, twipsToPixelsX(this, 1450));
  grdFiles->setColumnWidth(2, twipsToPixelsX(this, 1450));
  grdFiles->horizontalHeader()->setStretchLastSection(true);  // the grid's width less the others
  for (int c = 0; c < 4; ++c)
    if (QTableWidgetItem* h = grdFiles->horizontalHeaderItem(c)) h->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grdFiles->verticalHeader()->setDefaultSectionSize(grdFiles->fontMetrics().height() + 6);
  grdFiles->setMinimumHeight(twipsToPixelsY(this, 1500));
  cmdAddFile = new QPushButton(QStringLiteral("Add a file"));
  cmdAddFile->setObjectName(QStringLiteral("cmdAddFile"));
  cmdRemoveFile = new QPushButton(QStringLiteral("Remove selected file"));
  cmdRemoveFile->setObjectName(QStringLiteral("cmdRemoveFile"));
  auto* fileButtons = new QHBoxLayout;
  fileButtons->addStretch(1);
  fileButtons->addWidget(cmdAddFile);
  fileButtons->addWidget(cmdRemoveFile);
  auto* filesLayout = new QVBoxLayout(fraFileList);
  filesLayout->addWidget(grdFiles, 1);
  filesLayout->addLayout(fileButtons);

  // ---- Miscellaneous ----
  frameMisc = new QGroupBox(QStringLiteral("Miscellaneous"), page);
  chkCopyAdditionalFiles =
      new QCheckBox(QStringLiteral("Also &copy additional files (ie pictures) to these locations"));
  chkCopyAdditionalFiles->setObjectName(QStringLiteral("chkCopyAdditionalFiles"));
  chkAlwaysCopyFiles =
      new QCheckBox(QStringLiteral("Always c&opy these files even if they are already at the destination"));
  chkAlwaysCopyFiles->setObjectName(QStringLiteral("chkAlwaysCopyFiles"));
  auto* misc = new QVBoxLayout(frameMisc);
  misc->addWidget(chkCopyAdditionalFiles);
  misc->addWidget(chkAlwaysCopyFiles);

  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(fraFTPServer);
  pageLayout->addWidget(fraFileList, 1);
  pageLayout->addWidget(frameMisc);
  tbsOptions->addTab(page, QStringLiteral("File Options"));

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, twipsToPixelsY(this, 120));
  layout->addWidget(banner);
  auto* body = new QVBoxLayout;
  const int margin = twipsToPixelsX(this, 120);
  body->setContentsMargins(margin, 0, margin, 0);
  body->addWidget(tbsOptions, 1);
  body->addLayout(buttons.row);
  layout->addLayout(body, 1);
  resize(twipsToPixelsX(this, 7400), twipsToPixelsY(this, 7600));
}

// Wires the controls to the model. Text boxes only store what is typed, while check boxes also
// call refresh, since a tick can change which other controls are enabled.
void frmFileOutputProperties::connectControls() {
  for (QLineEdit* box :
       {txtFTPServerAddress, txtFTPPortNumber, txtUsername, txtPassword, txtWebProxyName, txtWebProxyPort})
    ControlTools::SelectAllOnFocus(box);
  ControlTools::FilterTypedKeys(txtFTPPortNumber, 1);

  // The field is passed as a pointer to member, so one lambda serves all six boxes. The test of
  // refreshing_ keeps text written by refresh from being stored as if the user had typed it.
  auto text = [this](QLineEdit* box, QString FileOutputPropertiesModel::*field) {
    connect(box, &QLineEdit::textChanged, this, [this, field](const QString& t) {
      if (!refreshing_) model_.*field = t;
    });
  };
  text(txtFTPServerAddress, &FileOutputPropertiesModel::serverAddress);
  text(txtFTPPortNumber, &FileOutputPropertiesModel::port);
  text(txtUsername, &FileOutputPropertiesModel::username);
  text(txtPassword, &FileOutputPropertiesModel::password);
  text(txtWebProxyName, &FileOutputPropertiesModel::proxyName);
  text(txtWebProxyPort, &FileOutputPropertiesModel::proxyPort);
  // The new value has to be in the model before refresh runs, because refresh sets the box from
  // the model and would otherwise put the old tick back.
  auto tick = [this](QCheckBox* box, bool FileOutputPropertiesModel::*field) {
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
      if (refreshing_) return;
      model_.*field = on;
      refresh();
    });
  };
  tick(chkUseFTPServer, &FileOutputPropertiesModel::useFtp);
  tick(chkFTPPassiveMode, &FileOutputPropertiesModel::passive);
  tick(chkWEBUseProxy, &FileOutputPropertiesModel::useProxy);
  tick(chkCopyAdditionalFiles, &FileOutputPropertiesModel::copyAdditional);
  tick(chkAlwaysCopyFiles, &FileOutputPropertiesModel::alwaysCopy);

  // The grid counts rows from 0 and the model from 1, so grid row 2 becomes 3. Qt reports -1 when
  // no cell is current, which becomes 0, the model's "no row". The guard stops the setCurrentCell
  // in refresh from coming back in here.
  connect(grdFiles, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (refreshing_) return;
    model_.setCurrentRow(row + 1);
    refresh();
  });
  // The row is stored first because grdFiles_DblClick takes the entry to edit from the model and
  // not from the signal.
  connect(grdFiles, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    model_.setCurrentRow(row + 1);
    grdFiles_DblClick();
  });
  connect(cmdAddFile, &QPushButton::clicked, this, &frmFileOutputProperties::cmdAddFile_Click);
  connect(cmdRemoveFile, &QPushButton::clicked, this, &frmFileOutputProperties::cmdRemoveFile_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmFileOutputProperties::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFileOutputProperties::cmdCancel_Click);
}

// Copies everything but the table's contents from the model to the controls, then works out what
// is enabled. The flag is a plain bool and not a counter: a caller that has set it itself finds it
// cleared on return, so UpdateFilesGrid calls this as its last step.
void frmFileOutputProperties::refresh() {
  refreshing_ = true;
  chkUseFTPServer->setChecked(model_.useFtp);
  setText(txtFTPServerAddress, model_.serverAddress);
  setText(txtFTPPortNumber, model_.port);
  setText(txtUsername, model_.username);
  setText(txtPassword, model_.password);
  chkFTPPassiveMode->setChecked(model_.passive);
  chkWEBUseProxy->setChecked(model_.useProxy);
  setText(txtWebProxyName, model_.proxyName);
  setText(txtWebProxyPort, model_.proxyPort);
  chkCopyAdditionalFiles->setChecked(model_.copyAdditional);
  chkAlwaysCopyFiles->setChecked(model_.alwaysCopy);

  const bool ftp = model_.ftpEnabled();
  // The casts give the list one element type, since labels and check boxes share only the base
  // class QWidget.
  for (QWidget* w : {static_cast<QWidget*>(lblFTPServerAddressDesc), static_cast<QWidget*>(lbFTPlPortNumberDesc),
                     static_cast<QWidget*>(lblUsernameDesc), static_cast<QWidget*>(lblPasswordDesc),
                     static_cast<QWidget*>(chkFTPPassiveMode), static_cast<QWidget*>(chkWEBUseProxy)})
    w->setEnabled(ftp);
  for (QLineEdit* box : {txtFTPServerAddress, txtFTPPortNumber, txtUsername, txtPassword})
    ControlTools::SetControlEnabled(box, ftp);
  ControlTools::SetControlEnabled(txtWebProxyName, model_.proxyEnabled());
  ControlTools::SetControlEnabled(txtWebProxyPort, model_.proxyEnabled());
  lblWebProxyPort->setEnabled(model_.proxyEnabled());
  chkAlwaysCopyFiles->setEnabled(model_.alwaysCopyEnabled());
  cmdRemoveFile->setEnabled(model_.removeEnabled());
  // Moves the grid's selection to the model's row, counted from 0 in the grid. With no current row
  // in the model the grid is left as it is, and when the two already agree nothing is set.
  if (model_.currentRow() >= 1 && grdFiles->currentRow() != model_.currentRow() - 1)
    grdFiles->setCurrentCell(model_.currentRow() - 1, 1);
  refreshing_ = false;
}

// Rebuilds every row from the model. Changing the row count can move the grid's current cell, and
// without the flag that signal would overwrite the model's current row before the closing refresh
// selects it again.
void frmFileOutputProperties::UpdateFilesGrid() {
  refreshing_ = true;
  // Holds back painting until all cells are set, so the refill does not flicker.
  grdFiles->setUpdatesEnabled(false);
  const auto rows = model_.gridRows();
  grdFiles->setRowCount(int(rows.size()));
  const QColor fixed = style()->standardPalette().color(QPalette::Active, QPalette::Button);
  for (int r = 0; r < int(rows.size()); ++r) {
    const QString cells[] = {rows[size_t(r)].number, rows[size_t(r)].source, rows[size_t(r)].destination,
                             rows[size_t(r)].update};
    for (int c = 0; c < 4; ++c) {
      // The table takes ownership of the item in setItem and deletes the one that was in that cell
      // before.
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (c == 0) item->setBackground(fixed);  // the fixed first column
      grdFiles->setItem(r, c, item);
    }
  }
  grdFiles->setUpdatesEnabled(true);
  refreshing_ = false;
  refresh();
}

// The cast yields null for a null output as well as for another kind, and then no dialog is shown.
// clsOutput has to be set before Form_Load, which reads it, and the result is taken before the
// local dialog is destroyed.
iKIVOutputPtr frmFileOutputProperties::editOutput(const iKIVOutputPtr& output, QWidget* owner) {
  auto file = std::dynamic_pointer_cast<cFileOutput>(output);
  if (!file) return nullptr;
  frmFileOutputProperties dialog(owner);
  dialog.clsOutput = file;
  dialog.Form_Load();
  execModal(dialog);
  return dialog.result() == QDialog::Accepted ? dialog.clsOutput : nullptr;
}

// Begins with a fresh model so that nothing from an earlier use of the window remains; without an
// output the model's defaults are shown. UpdateFilesGrid ends with refresh, so the other controls
// are filled too.
void frmFileOutputProperties::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  model_ = FileOutputPropertiesModel();
  if (clsOutput) model_.load(*clsOutput);
  UpdateFilesGrid();
  tbsOptions->setCurrentIndex(0);
}

// The zero timer puts Form_Activate off until control is back in the event loop, so the file
// dialog does not open in the middle of this show event. Being shown again before the timer fires
// can queue a second call, which Form_Activate ignores.
void frmFileOutputProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // An output without files asks for its first one as soon as the dialog is up.
  if (!bActivated) QTimer::singleShot(0, this, &frmFileOutputProperties::Form_Activate);
}

// Checks visibility because the dialog may have been closed before the timer fired. bActivated is
// set before the file dialog opens, since that dialog runs its own event loop, in which another
// queued call could arrive.
void frmFileOutputProperties::Form_Activate() {
  if (bActivated || !isVisible()) return;
  bActivated = true;
  if (model_.entryCount() == 0) cmdAddFile_Click();
}

// Offers a new entry with default values for editing. editEntry returns null after Cancel and the
// result is passed on unchecked, so the model's add has to accept null.
void frmFileOutputProperties::cmdAddFile_Click() {
  model_.add(frmGetFileParameters::editEntry(std::make_shared<cFileParameters>(), model_.useFtp, this));
  UpdateFilesGrid();
}

// The row is remembered before the modal dialog opens, so the result goes back to the entry that
// was handed out. As with adding, a null result after Cancel reaches the model, and replace has to
// accept it.
void frmFileOutputProperties::grdFiles_DblClick() {
  const int row = model_.currentRow();
  if (row < 1) return;
  model_.replace(row, frmGetFileParameters::editEntry(model_.entry(row), model_.useFtp, this));
  UpdateFilesGrid();
}

// Row 0 means that nothing is selected, and then there is nothing to remove.
void frmFileOutputProperties::cmdRemoveFile_Click() {
  if (model_.currentRow() < 1) return;
  model_.removeCurrent();
  UpdateFilesGrid();
}

// A problem reported by the model is shown and the dialog stays open with its contents kept.
// Otherwise clsOutput changes from the output passed in to the newly built one, which editOutput
// returns. Clearing bActivated lets a reused dialog ask for a first file again.
void frmFileOutputProperties::cmdOK_Click() {
  if (const auto problem = model_.problem()) {
    messageBox(problem->text, mb::OkOnly | problem->icon, QString(), this);
    return;
  }
  clsOutput = model_.build();
  bActivated = false;
  done(QDialog::Accepted);
}

// Emptying clsOutput tells an opener that reads the member directly that there is no result;
// otherwise it would still find the output it had passed in.
void frmFileOutputProperties::cmdCancel_Click() {
  clsOutput = nullptr;
  bActivated = false;
  done(QDialog::Rejected);
}

// QDialog calls this for Escape and the close box, and its own version would leave clsOutput set.
// There is no loop, because cmdCancel_Click ends with done, which does not call reject.
void frmFileOutputProperties::reject() { cmdCancel_Click(); }

}  // namespace kestrune
