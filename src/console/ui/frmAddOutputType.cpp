/*
 * Shows the kinds of output as an icon list and hands the opener the chosen key as a string.
 * chooseOutputType drives it: it builds the dialog, has Form_Load fill and lay out the list, runs
 * it modally and returns Tag. The constructor only creates the controls, so Form_Load has to run
 * before the dialog is shown. OK and Cancel both write Tag before they end the dialog, and Esc and
 * the close box are led through Cancel, so Tag is up to date however it ends.
 * installAddOutputTypeDialog registers that sequence as the chooser.
 */
#include "console/ui/frmAddOutputType.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

#include "common/DebugLog.h"
#include "console/AddOutputTypeList.h"
#include "console/ServiceConsole.h"
#include "outputs/shared/ui/BroadcastPictures.h"
#include "outputs/social/ui/SocialIcons.h"
#include "platform/ProgramIdentity.h"
#include "platform/UserInterface.h"
#include "widgets/DialogMetrics.h"
#include "widgets/Localisation.h"
#include "widgets/ModalDialog.h"

// The output libraries' pictures are Qt resources of their own static libraries.
static void initOutputPictures() {
  // A linker may leave out the resource registration of a static library, so each one is
  // registered by name here. The macro declares a global function, which is why this helper stands
  // outside the namespace.
  Q_INIT_RESOURCE(FileOutputIcons);
  Q_INIT_RESOURCE(WebRequestIcons);
  Q_INIT_RESOURCE(IPSerialOutput);
}

namespace kestrune {

namespace {

constexpr int kIconPixels = 32;
// The list's cells and the dialog's margins, in twips.
constexpr int kCellWidth = 1400;
constexpr int kCellHeight = 1150;
constexpr int kColumns = 5;
constexpr int kMargin = 120;

QIcon builtInPicture(const QString& key) {
  // The comma expression registers the resources once, on the first call, before any of the paths
  // below is looked up.
  static const bool loaded = (initOutputPictures(), true);
  (void)loaded;
  if (key == QLatin1String("folder")) return QIcon(QStringLiteral(":/kestrune/outputs/web/icons/fileftp.svg"));
  if (key == QLatin1String("shoutcast")) return QIcon(QStringLiteral(":/kestrune/outputs/web/icons/shoutcast.svg"));
  if (key == QLatin1String("icecast2")) return QIcon(QStringLiteral(":/kestrune/outputs/web/icons/icecast2.svg"));
  if (key == QLatin1String("internet")) return QIcon(QStringLiteral(":/kestrune/outputs/web/icons/http.svg"));
  if (key == QLatin1String("serial")) return QIcon(QStringLiteral(":/kestrune/broadcast/icons/ipserial.svg"));
  if (key == QLatin1String("twitter")) return socialKindIcon(false);
  if (key == QLatin1String("facebook")) return socialKindIcon(true);
  if (key == QLatin1String("dab")) return QIcon(broadcastpictures::Transmitter(kIconPixels));
  if (key == QLatin1String("kiv")) return QIcon(broadcastpictures::Relay(kIconPixels));
  // An unknown key still gets a picture, the style's question mark.
  return QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion);
}

}  // namespace

frmAddOutputType::frmAddOutputType(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAddOutputType"));
  setWindowTitle(QStringLiteral("Add Output"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  lblWhatSort = new QLabel(QStringLiteral("Select the Output type that you want to add:"), this);
  lblWhatSort->setObjectName(QStringLiteral("lblWhatSort"));
  lvwOutputType = new QListWidget(this);
  lvwOutputType->setObjectName(QStringLiteral("lvwOutputType"));
  lvwOutputType->setViewMode(QListView::IconMode);
  lvwOutputType->setMovement(QListView::Static);
  lvwOutputType->setResizeMode(QListView::Adjust);
  lvwOutputType->setWrapping(true);
  lvwOutputType->setWordWrap(true);
  lvwOutputType->setSelectionMode(QAbstractItemView::SingleSelection);
  lvwOutputType->setIconSize(QSize(kIconPixels, kIconPixels));
  // Twips are 1/1440 inch, so at 96 dpi a cell is about 93 by 77 pixels. layOut takes the list's
  // width from this grid size.
  lvwOutputType->setGridSize(QSize(twipsToPixelsX(this, kCellWidth), twipsToPixelsY(this, kCellHeight)));
  // Mouse presses reach the list's viewport, not the list widget, so the filter has to sit there.
  lvwOutputType->viewport()->installEventFilter(this);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(cmdOK, &QPushButton::clicked, this, &frmAddOutputType::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmAddOutputType::cmdCancel_Click);
  // Without a selection cmdOK_Click would put up its message, so a double click that leaves
  // nothing selected is dropped here.
  connect(lvwOutputType, &QListWidget::itemDoubleClicked, this, [this] {
    if (!lvwOutputType->selectedItems().isEmpty()) cmdOK_Click();
  });
}

void frmAddOutputType::Form_Load() {
  WriteDebugLine(QStringLiteral("Start frmAddOutputType:Form_Load"), 10, indent::In);
  LocalisationFN::SetControlsToSysCharSet(this);
  lvwOutputType->clear();
  imgListIcons.clear();
  // Tall enough at first for every entry to get its place; cut to the entries below.
  lvwOutputType->resize(lvwOutputType->width(), twipsToPixelsY(this, 12000));
  for (const AddOutputEntry& entry : addOutputEntries(&frmAddOutputType::canShowPicture)) {
    // Entries with the same icon key share one icon: the first of them decides the picture.
    if (!imgListIcons.contains(entry.iconKey))
      imgListIcons.insert(entry.iconKey,
                          entry.iconFile.isEmpty() ? builtInPicture(entry.iconKey) : QIcon(entry.iconFile));
    // Giving the list as parent appends the item and makes the list its owner, so clear() above
    // also deletes the items of an earlier load.
    auto* item = new QListWidgetItem(imgListIcons.value(entry.iconKey), entry.caption, lvwOutputType);
    // The whole key is kept, group letter included; cmdOK_Click takes the letter off.
    item->setData(Qt::UserRole, entry.key);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
  WriteDebugLine(QStringLiteral("Selecting First"), 10);
  // In single selection mode making the row current also selects it, so OK works at once.
  if (lvwOutputType->count() > 0) lvwOutputType->setCurrentRow(0);
  layOut();
  WriteDebugLine(QStringLiteral("Finish frmAddOutputType:Form_Load"), 10, indent::Out);
}

// Works in two passes: the list is laid out at the height Form_Load gave it, then cut to where its
// last entry ended up. It therefore has to run after the entries are added.
void frmAddOutputType::layOut() {
  const int margin = twipsToPixelsX(this, kMargin);
  const int gap = twipsToPixelsY(this, kMargin);
  const int frame = 2 * lvwOutputType->frameWidth();
  // Five cells plus frame, scroll bar and 4 spare pixels, so that a scroll bar does not push the
  // fifth column onto the next row.
  const int listWidth =
      kColumns * lvwOutputType->gridSize().width() + frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  lblWhatSort->setGeometry(margin, gap, listWidth, lblWhatSort->sizeHint().height());
  const int listTop = lblWhatSort->geometry().bottom() + gap;
  lvwOutputType->setGeometry(margin, listTop, listWidth, lvwOutputType->height());
  // The view lays its items out lazily; without this call the rectangle read below could be out of
  // date.
  lvwOutputType->doItemsLayout();
  int listHeight = lvwOutputType->height();
  if (lvwOutputType->count() > 0) {
    // Room below the last entry's top for it and half as much again.
    const QRect last = lvwOutputType->visualItemRect(lvwOutputType->item(lvwOutputType->count() - 1));
    // With a last entry at top 160 and 70 high this gives 160 + 175 = 335, plus the frame.
    listHeight = qRound(last.top() + 2.5 * last.height()) + frame;
  }
  lvwOutputType->setGeometry(margin, listTop, listWidth, listHeight);
  const QSize button(std::max(cmdOK->sizeHint().width(), twipsToPixelsX(this, 1100)), cmdOK->sizeHint().height());
  const int buttonTop = listTop + listHeight + gap;
  const int right = margin + listWidth;
  cmdCancel->setGeometry(right - button.width(), buttonTop, button.width(), button.height());
  cmdOK->setGeometry(cmdCancel->x() - gap - button.width(), buttonTop, button.width(), button.height());
  setFixedSize(right + margin, buttonTop + button.height() + gap);
}

void frmAddOutputType::cmdOK_Click() {
  const QList<QListWidgetItem*> selected = lvwOutputType->selectedItems();
  if (selected.isEmpty()) {
    messageBox(QStringLiteral("You must select an Output Type to add"), mb::OkOnly | mb::Exclamation,
               ProgramIdentity::current().title, this);
    return;
  }
  // A key made of one letter and "15" becomes "15". Tag is set before accept(), because the opener
  // reads it as soon as the modal run ends.
  Tag = selected.first()->data(Qt::UserRole).toString().mid(1);
  QDialog::accept();
}

void frmAddOutputType::cmdCancel_Click() {
  Tag = QStringLiteral("0");
  // The base class is named on purpose: this class's own reject() calls cmdCancel_Click, so an
  // unqualified call would recurse without end.
  QDialog::reject();
}

// QDialog calls reject() on Esc; going through Cancel sets Tag to "0" there too.
void frmAddOutputType::reject() { cmdCancel_Click(); }

void frmAddOutputType::closeEvent(QCloseEvent* event) {
  // The close box gives up like Cancel; the dialog only hides, its opener unloads it.
  event->ignore();
  cmdCancel_Click();
}

bool frmAddOutputType::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvwOutputType->viewport() && event->type() == QEvent::MouseButtonPress) {
    // Any button selects the entry under the pointer; a press on empty space selects nothing.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (QListWidgetItem* item = lvwOutputType->itemAt(mouse->position().toPoint())) {
      lvwOutputType->setCurrentItem(item);
    } else {
      lvwOutputType->clearSelection();
      // Clearing the selection alone would leave the old entry current.
      lvwOutputType->setCurrentItem(nullptr);
    }
  }
  // The press is not swallowed here, so the list still handles it afterwards.
  return QDialog::eventFilter(watched, event);
}

// The dialog lives on the stack, so its children go with it and Tag is copied out before that.
QString frmAddOutputType::chooseOutputType(QWidget* owner) {
  frmAddOutputType dialog(owner);
  dialog.Form_Load();
  execModal(dialog);
  return dialog.Tag;
}

// Checks the format without decoding the whole picture; a file that cannot be opened gives false.
bool frmAddOutputType::canShowPicture(const QString& file) { return QImageReader(file).canRead(); }

void installAddOutputTypeDialog() { setOutputTypeChooser(&frmAddOutputType::chooseOutputType); }

}  // namespace kestrune
