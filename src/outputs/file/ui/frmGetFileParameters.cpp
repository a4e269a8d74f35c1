/*
 * Edits one update file's settings in three tabs, working on a model and not on the entry.
 * editEntry hands the entry over, Form_Load copies it into the model, and setFTPMode must follow,
 * because loading replaces the model. Signal handlers store edits in the model and refresh shows
 * the model in the controls, with refreshing_ telling the two directions apart. On first display
 * the file choosers may open by themselves. OK leaves the entry built by the model in
 * clsFileParms, and any other way out leaves it null.
 */
#include "outputs/file/ui/frmGetFileParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/UserInterface.h"
#include "templates/ui/frmFormatCreator.h"
#include "widgets/ControlTools.h"
#include "widgets/DialogMetrics.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"
#include "widgets/OkCancelButtons.h"

// Q_INIT_RESOURCE has to be used outside any namespace, hence this small function ahead of
// kestrune. It may run each time a dialog is made, as registering the same resources again does no
// harm.
static void initFileOutputResources() { Q_INIT_RESOURCE(FileOutputIcons); }

namespace kestrune {

namespace {

// The item boxes with their bits, in the order they are shown.
struct ItemBox {
  // A pointer to member and not to a control, so one constant table serves every instance of the
  // dialog; this->*b.box picks the control of the present one.
  QCheckBox* frmGetFileParameters::*box;
  qint32 bit;
};
// The table drives the layout, the signals and the refresh of these boxes. A new item type needs a
// row here and a box created in buildPages ahead of the loop that lays them out, or that loop
// would use a pointer without a value.
constexpr ItemBox kItemBoxes[] = {
    {&frmGetFileParameters::chkItemIsAdvert, updaterule::Advert},
    {&frmGetFileParameters::chkItemIsCart, updaterule::Cart},
    {&frmGetFileParameters::chkItemIsJingle, updaterule::Jingle},
    {&frmGetFileParameters::chkItemIsSong, updaterule::Song},
    {&frmGetFileParameters::chkItemIsVoice, updaterule::Voice},
    {&frmGetFileParameters::chkItemIsUnknown, updaterule::Unknown},
    {&frmGetFileParameters::chkItemIsNews, updaterule::News},
};

// Leaves equal text alone, because setting it again would move the cursor and drop the selection
// while the user is typing.
void setText(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

}  // namespace

// Controls are built first, since the other two calls use them. What refresh shows here is a
// default model, replaced when Form_Load runs.
frmGetFileParameters::frmGetFileParameters(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  initFileOutputResources();
  setObjectName(QStringLiteral("frmGetFileParameters"));
  setWindowTitle(QStringLiteral("File Parameters:"));
  buildPages();
  connectControls();
  refresh();
}

// Creates the three tabs and the buttons. Controls made without a parent receive one when their
// layout is installed or they are added to it, and are deleted with that parent.
void frmGetFileParameters::buildPages() {
  tbsOptions = new QTabWidget(this);
  tbsOptions->setObjectName(QStringLiteral("tbsOptions"));

  // ---- "File Options" ----
  auto* filesPage = new QWidget;
  fraFiles = new QGroupBox(QStringLiteral("Source and Destination File locations:"), filesPage);
  auto* sourceLabel = new QLabel(QStringLiteral("&Source File:"), fraFiles);
  txtSourceFile = new QLineEdit(fraFiles);
  txtSourceFile->setObjectName(QStringLiteral("txtSourceFile"));
  sourceLabel->setBuddy(txtSourceFile);
  cmdBrowseSource = new QPushButton(QStringLiteral("Browse"), fraFiles);
  cmdBrowseSource->setObjectName(QStringLiteral("cmdBrowseSource"));
  auto* destinationLabel = new QLabel(QStringLiteral("&Output File:"), fraFiles);
  txtDestination = new QLineEdit(fraFiles);
  txtDestination->setObjectName(QStringLiteral("txtDestination"));
  destinationLabel->setBuddy(txtDestination);
  cmdBrowseDest = new QPushButton(QStringLiteral("Browse"), fraFiles);
  cmdBrowseDest->setObjectName(QStringLiteral("cmdBrowseDest"));
  auto* files = new QGridLayout(fraFiles);
  files->addWidget(sourceLabel, 0, 0);
  files->addWidget(txtSourceFile, 0, 1);
  files->addWidget(cmdBrowseSource, 0, 2);
  files->addWidget(destinationLabel, 1, 0);
  files->addWidget(txtDestination, 1, 1);
  files->addWidget(cmdBrowseDest, 1, 2);
  files->setColumnStretch(1, 1);

  fraFileOptions = new QGroupBox(QStringLiteral("File Options"), filesPage);
  chkMultipleUpdates = new QCheckBox(QStringLiteral("Create chronologically numbered versions of this file."));
  chkMultipleUpdates->setObjectName(QStringLiteral("chkMultipleUpdates"));
  lblWhenInsertTagsDesc =
      new QLabel(QStringLiteral("These options will only be used if the file is detected to be a web page:"));
  chkAddNoCache = new QCheckBox(QStringLiteral("Automatically add tags so this file is not \"Cached\"."));
  chkAddNoCache->setObjectName(QStringLiteral("chkAddNoCache"));
  chkAddRefreshTag = new QCheckBox(QStringLiteral("Add a tag to make browsers refresh this every:"));
  chkAddRefreshTag->setObjectName(QStringLiteral("chkAddRefreshTag"));
  txtRefreshSeconds = new QLineEdit;
  txtRefreshSeconds->setObjectName(QStringLiteral("txtRefreshSeconds"));
  txtRefreshSeconds->setFixedWidth(twipsToPixelsX(this, 600));
  auto* options = new QGridLayout(fraFileOptions);
  options->addWidget(chkMultipleUpdates, 0, 0, 1, 3);
  options->addWidget(lblWhenInsertTagsDesc, 1, 0, 1, 3);
  options->addWidget(chkAddNoCache, 2, 0, 1, 3);
  options->addWidget(chkAddRefreshTag, 3, 0);
  options->addWidget(txtRefreshSeconds, 3, 1);
  options->addWidget(new QLabel(QStringLiteral("secs")), 3, 2);
  options->setColumnStretch(2, 1);
  options->setColumnMinimumWidth(0, twipsToPixelsX(this, 300));
  auto* filesLayout = new QVBoxLayout(filesPage);
  filesLayout->addWidget(fraFiles);
  filesLayout->addWidget(fraFileOptions);
  filesLayout->addStretch(1);
  tbsOptions->addTab(filesPage, QStringLiteral("File Options"));

  // ---- "Rules" ----
  auto* rulesPage = new QWidget;
  chkUseUpdateRules = new QCheckBox(QStringLiteral("Only update this page according to the following rules:"));
  chkUseUpdateRules->setObjectName(QStringLiteral("chkUseUpdateRules"));
  frameUpdateCriteria = new QGroupBox(rulesPage);
  lblRulesAppliedTo = new QLabel(QStringLiteral("These Rules should be applied to the:"));
  comboUpdateRulesItem = new QComboBox;
  comboUpdateRulesItem->setObjectName(QStringLiteral("comboUpdateRulesItem"));
  // The position in this list is stored directly as the rules item, so the order has to follow the
  // rulesitem constants: Current is 0, FirstNext 1, FirstPrevious 2 and ComingSoon 3. Sorting or
  // inserting entries would change the meaning of saved settings.
  comboUpdateRulesItem->addItems({QStringLiteral("Current Item"), QStringLiteral("Next Item"),
                                  QStringLiteral("Previous Item"), QStringLiteral("'Coming Soon' Item")});
  // The two radio buttons exclude each other because the layout gives both the same parent,
  // frameUpdateCriteria. Placing one of them in another group box would let both be on together.
  optUseWhenTrue = new QRadioButton(QStringLiteral("Update this page when any of the following are true:"));
  optUseWhenTrue->setObjectName(QStringLiteral("optUseWhenTrue"));
  optUseWhenNoItem = new QRadioButton(QStringLiteral("Update this page when there is no item to display"));
  optUseWhenNoItem->setObjectName(QStringLiteral("optUseWhenNoItem"));
  frameItemCaseTrue = new QGroupBox;
  chkItemIsAdvert = new QCheckBox(QStringLiteral("When the item is an Advert"));
  chkItemIsCart = new QCheckBox(QStringLiteral("When the item is a Cart"));
  chkItemIsJingle = new QCheckBox(QStringLiteral("When the item is a Jingle"));
  chkItemIsSong = new QCheckBox(QStringLiteral("When the item is a Song"));
  chkItemIsVoice = new QCheckBox(QStringLiteral("When the item is a Voice Link"));
  chkItemIsUnknown = new QCheckBox(QStringLiteral("When the type of the item is unknown"));
  chkItemIsNews = new QCheckBox(QStringLiteral("When the item is a News Item"));
  auto* items = new QGridLayout(frameItemCaseTrue);
  int i = 0;
  // Fills the grid column by column with four boxes in each. The Song box has index 3 and lands in
  // row 3 of column 0, and the Unknown box has index 5 and lands in row 1 of column 1.
  for (const ItemBox& b : kItemBoxes) {
    QCheckBox* box = this->*b.box;
    items->addWidget(box, i % 4, i / 4);
    ++i;
  }
  auto* criteria = new QGridLayout(frameUpdateCriteria);
  criteria->addWidget(lblRulesAppliedTo, 0, 0);
  criteria->addWidget(comboUpdateRulesItem, 0, 1);
  criteria->addWidget(optUseWhenTrue, 1, 0, 1, 3);
  criteria->addWidget(frameItemCaseTrue, 2, 0, 1, 3);
  criteria->addWidget(optUseWhenNoItem, 3, 0, 1, 3);
  criteria->setColumnStretch(2, 1);
  auto* rulesLayout = new QVBoxLayout(rulesPage);
  rulesLayout->addWidget(chkUseUpdateRules);
  rulesLayout->addWidget(frameUpdateCriteria);
  rulesLayout->addStretch(1);
  tbsOptions->addTab(rulesPage, QStringLiteral("Rules"));

  // ---- "Simple Text" ----
  auto* simplePage = new QWidget;
  lblSimpleText = new QLabel(QStringLiteral("Format to use when creating the Simple Text Field:"));
  txtSimpleText = new QPlainTextEdit;
  txtSimpleText->setObjectName(QStringLiteral("txtSimpleText"));
  // The template is changed only through the format creator, so there is no textChanged handler
  // for this box and cmdUseFormatCreator_Click writes to the model directly.
  txtSimpleText->setReadOnly(true);
  txtSimpleText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtSimpleText->setToolTip(
      QStringLiteral("This is the format to use to automatically create the Simple Text information. Use the Format "
                     "Creator to edit it."));
  {
    // The button colour replaces the usual white, so the box looks like one that cannot be typed
    // in.
    QPalette pal = txtSimpleText->palette();
    pal.setColor(QPalette::Base, style()->standardPalette().color(QPalette::Active, QPalette::Button));
    txtSimpleText->setPalette(pal);
  }
  // In a scrolling text widget the mouse events go to the viewport, so a filter on txtSimpleText
  // itself would not see the double click.
  txtSimpleText->viewport()->installEventFilter(this);
  cmdUseFormatCreator = new QToolButton;
  cmdUseFormatCreator->setObjectName(QStringLiteral("cmdUseFormatCreator"));
  cmdUseFormatCreator->setIcon(QIcon(QStringLiteral(":/kestrune/outputs/web/icons/formatcreator.svg")));
  cmdUseFormatCreator->setToolTip(QStringLiteral("Format Creator"));
  auto* simple = new QGridLayout(simplePage);
  simple->addWidget(lblSimpleText, 0, 0, 1, 2);
  simple->addWidget(txtSimpleText, 1, 0);
  simple->addWidget(cmdUseFormatCreator, 1, 1, Qt::AlignTop);
  tbsOptions->addTab(simplePage, QStringLiteral("Simple Text"));

  // ---- Below the pages ----
  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tbsOptions);
  layout->addLayout(buttons.row);
  resize(twipsToPixelsX(this, 6900), twipsToPixelsY(this, 5200));
}

// Connects each control to its model field. Every handler that stores a value first tests
// refreshing_, so that refresh setting a control does not count as an edit.
void frmGetFileParameters::connectControls() {
  ControlTools::SelectAllOnFocus(txtSourceFile);
  ControlTools::SelectAllOnFocus(txtDestination);
  connect(txtSourceFile, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!refreshing_) model_.source = t;
  });
  connect(txtDestination, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!refreshing_) model_.destination = t;
  });
  connect(txtRefreshSeconds, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!refreshing_) model_.refreshSeconds = t;
  });
  // Stores the tick and then refreshes, because these boxes can decide what else is enabled, such
  // as the seconds box or the rules. The store comes first, or refresh would restore the old tick.
  auto tick = [this](QCheckBox* box, bool GetFileParametersModel::*field) {
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
      if (refreshing_) return;
      model_.*field = on;
      refresh();
    });
  };
  tick(chkMultipleUpdates, &GetFileParametersModel::multipleVersions);
  tick(chkAddNoCache, &GetFileParametersModel::addNoCache);
  tick(chkAddRefreshTag, &GetFileParametersModel::addRefresh);
  tick(chkUseUpdateRules, &GetFileParametersModel::useRules);
  // One connection covers both choices: picking the other button switches this one off, which
  // arrives here with on set to false.
  connect(optUseWhenTrue, &QRadioButton::toggled, this, [this](bool on) {
    if (refreshing_) return;
    model_.whenAnyTrue = on;
    refresh();
  });
  // Each box changes its own bit alone. The bit is copied into a local so that the lambda holds
  // the number itself.
  for (const ItemBox& b : kItemBoxes) {
    const qint32 bit = b.bit;
    connect(this->*b.box, &QCheckBox::toggled, this, [this, bit](bool on) {
      if (!refreshing_) model_.setItemTicked(bit, on);
    });
  }
  // Qt reports -1 when no entry is selected, and then the model keeps its earlier value.
  connect(comboUpdateRulesItem, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!refreshing_ && index >= 0) model_.rulesItem = index;
  });
  connect(cmdBrowseSource, &QPushButton::clicked, this, &frmGetFileParameters::cmdBrowseSource_Click);
  connect(cmdBrowseDest, &QPushButton::clicked, this, &frmGetFileParameters::cmdBrowseDest_Click);
  connect(cmdUseFormatCreator, &QToolButton::clicked, this, &frmGetFileParameters::cmdUseFormatCreator_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmGetFileParameters::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmGetFileParameters::cmdCancel_Click);
}

// Puts the whole model into the controls and then sets what is enabled. The flag has to be up from
// the first change to the last, because setting a text, a tick or a list position emits the same
// signals as a user's edit.
void frmGetFileParameters::refresh() {
  refreshing_ = true;
  setText(txtSourceFile, model_.source);
  setText(txtDestination, model_.destination);
  setText(txtRefreshSeconds, model_.refreshSeconds);
  chkMultipleUpdates->setChecked(model_.multipleVersions);
  chkAddNoCache->setChecked(model_.addNoCache);
  chkAddRefreshTag->setChecked(model_.addRefresh);
  chkUseUpdateRules->setChecked(model_.useRules);
  (model_.whenAnyTrue ? optUseWhenTrue : optUseWhenNoItem)->setChecked(true);
  // A value outside 0 to 3 leaves the list with nothing selected. The model keeps that value,
  // since the handler does not store during a refresh.
  comboUpdateRulesItem->setCurrentIndex(model_.rulesItem);
  for (const ItemBox& b : kItemBoxes) (this->*b.box)->setChecked(model_.itemTicked(b.bit));
  // Setting the text again would reset the scroll position, so it is replaced only when it
  // differs.
  if (txtSimpleText->toPlainText() != model_.simpleText) txtSimpleText->setPlainText(model_.simpleText);

  ControlTools::SetControlEnabled(txtRefreshSeconds, model_.refreshBoxEnabled());
  for (QWidget* w : {static_cast<QWidget*>(optUseWhenNoItem), static_cast<QWidget*>(optUseWhenTrue),
                     static_cast<QWidget*>(frameUpdateCriteria), static_cast<QWidget*>(lblRulesAppliedTo)})
    w->setEnabled(model_.rulesEnabled());
  ControlTools::SetControlEnabled(comboUpdateRulesItem, model_.rulesEnabled());
  // The item boxes have a condition of their own besides the one for the rules, so they are
  // switched separately from the frame around them.
  frameItemCaseTrue->setEnabled(model_.itemBoxesEnabled());
  for (const ItemBox& b : kItemBoxes) (this->*b.box)->setEnabled(model_.itemBoxesEnabled());
  cmdBrowseDest->setEnabled(model_.browseDestinationEnabled());
  refreshing_ = false;
}

// Has to be called after Form_Load, which assigns a new model and with it drops any mode set
// earlier. The refresh is needed because the mode is part of the model that decides what is
// enabled.
void frmGetFileParameters::setFTPMode(bool bFTPMode) {
  model_.ftpMode = bFTPMode;
  refresh();
}

// Runs the dialog modally and returns the entry built on OK, or null after Cancel, Escape or the
// close box, so callers have to expect null. The steps are in a fixed order: entry, Form_Load,
// then the FTP mode, all before the dialog is shown.
cFileParametersPtr frmGetFileParameters::editEntry(const cFileParametersPtr& entry, bool ftpMode, QWidget* owner) {
  frmGetFileParameters dialog(owner);
  dialog.clsFileParms = entry;
  dialog.Form_Load();
  dialog.setFTPMode(ftpMode);
  execModal(dialog);
  return dialog.result() == QDialog::Accepted ? dialog.clsFileParms : nullptr;
}

// Starts from a new model so that a second use of the window shows nothing of the first. Without
// an entry the model's defaults stay.
void frmGetFileParameters::Form_Load() {
  LocalisationFN::SetControlsToSysCharSet(this);
  model_ = GetFileParametersModel();
  if (clsFileParms) model_.load(*clsFileParms);
  refresh();
  tbsOptions->setCurrentIndex(0);
}

// The zero timer delays Form_Activate until the event loop runs again, so a chooser opens over a
// finished window and not during the show event.
void frmGetFileParameters::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The choosers open once the dialog is up, as on its first activation.
  if (!bActivated) QTimer::singleShot(0, this, &frmGetFileParameters::Form_Activate);
}

// Does its work once for each opening. The flag is raised before the choosers, which may let other
// queued calls in while they are open, and the visibility test covers a dialog closed before the
// timer fired. Whether to ask for the destination is decided only after the source chooser is
// done, so the answer can depend on what was chosen.
void frmGetFileParameters::Form_Activate() {
  if (bActivated || !isVisible()) return;
  bActivated = true;
  if (model_.opensSourceChooser()) {
    cmdBrowseSource_Click();
    if (model_.opensDestinationChooserAfterSource()) cmdBrowseDest_Click();
  }
}

// The model prepares the request and also receives the answer, whatever it is, so handling a
// cancelled chooser is up to sourceChosen. The owner is set here because the model does not know
// the window.
void frmGetFileParameters::cmdBrowseSource_Click() {
  FileRequest request = model_.sourceRequest();
  request.owner = this;
  model_.sourceChosen(UserInterface::current().chooseFile(request));
  refresh();
}

// Form_Activate calls this directly and not through the button, so the button's enabled state does
// not hold it back there; opensDestinationChooserAfterSource has to make that decision.
void frmGetFileParameters::cmdBrowseDest_Click() {
  FileRequest request = model_.destinationRequest();
  request.owner = this;
  model_.destinationChosen(UserInterface::current().chooseFile(request));
  refresh();
}

// The returned text replaces the template without a check, so editFormat has to return the text to
// keep after a cancel too. The text box itself is updated by refresh.
void frmGetFileParameters::cmdUseFormatCreator_Click() {
  model_.simpleText = frmFormatCreator::editFormat(this, model_.simpleText);
  refresh();
}

// A double click on the template opens the format creator. The zero timer lets the mouse event
// finish before the modal window appears, and returning true keeps the text box from also
// selecting the word under the cursor. All other events go on to QDialog.
bool frmGetFileParameters::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtSimpleText->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    QTimer::singleShot(0, this, &frmGetFileParameters::cmdUseFormatCreator_Click);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// While the model reports a problem, its message is shown and the dialog stays open. Once it
// reports none, clsFileParms is replaced by the built entry before done ends the modal loop, since
// editEntry reads it right after that.
void frmGetFileParameters::cmdOK_Click() {
  if (const auto problem = model_.problem()) {
    messageBox(*problem, mb::OkOnly | mb::Information, QString(), this);
    return;
  }
  clsFileParms = model_.build();
  bActivated = false;
  done(QDialog::Accepted);
}

// Drops the reference to the entry passed in, so that it cannot be mistaken for a result. Clearing
// bActivated lets the choosers open again at the next showing.
void frmGetFileParameters::cmdCancel_Click() {
  clsFileParms = nullptr;
  bActivated = false;
  done(QDialog::Rejected);
}

// Escape and the close box arrive here, and sending them through Cancel makes sure that
// clsFileParms is emptied for them too.
void frmGetFileParameters::reject() { cmdCancel_Click(); }

}  // namespace kestrune
