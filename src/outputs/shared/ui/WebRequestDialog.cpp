/*
 * Builds the common frame of the web output dialogs and routes its events to the derived dialog.
 * Clicks, closing and focus losses end in the handlers cmdOK_Click, cmdCancel_Click and boxLeft,
 * while the template text passes through the Format Creator and back into the box. The constructor
 * leaves both tab strips without pages and the template box without a parent, so a derived dialog
 * adds its pages and calls makeTemplateBox for the one that holds the template.
 */
#include "outputs/shared/ui/WebRequestDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "templates/ui/frmFormatCreator.h"
#include "widgets/DialogMetrics.h"
#include "widgets/OkCancelButtons.h"

// Q_INIT_RESOURCE has to be used outside any namespace, hence this wrapper; it registers the
// pictures even when their library is linked statically.
static void initWebRequestIcons() { Q_INIT_RESOURCE(WebRequestIcons); }

namespace kestrune {

QIcon WebRequestDialog::icon(const QString& name) {
  initWebRequestIcons();
  return QIcon(QStringLiteral(":/kestrune/outputs/web/icons/") + name + QStringLiteral(".svg"));
}

WebRequestDialog::WebRequestDialog(QWidget* owner, const QString& objectName, const QString& caption)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(objectName);
  setWindowTitle(caption);

  banner_ = new QWidget(this);
  banner_->setObjectName(QStringLiteral("picOutputType"));
  // A plain child widget does not paint its own background, so without this the white below would
  // not show.
  banner_->setAutoFillBackground(true);
  QPalette band = banner_->palette();
  band.setColor(QPalette::Window, Qt::white);
  // The labels in the band inherit this black, which keeps them readable on white under a dark
  // colour scheme.
  band.setColor(QPalette::WindowText, Qt::black);
  banner_->setPalette(band);
  imgOutputType = new QLabel(banner_);
  imgOutputType->setObjectName(QStringLiteral("imgOutputType"));
  imgOutputType->setFixedSize(36, 36);
  imgOutputType->setAlignment(Qt::AlignCenter);
  lblOutputType = new QLabel(banner_);
  lblOutputType->setObjectName(QStringLiteral("lblOutputType"));
  QFont heading = lblOutputType->font();
  heading.setBold(true);
  heading.setPointSizeF(heading.pointSizeF() * 1.25);
  lblOutputType->setFont(heading);
  auto* bandLayout = new QHBoxLayout(banner_);
  bandLayout->addWidget(imgOutputType);
  bandLayout->addWidget(lblOutputType, 1);

  tbsOptions = new QTabWidget(this);
  tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
  tbsText = new QTabWidget(this);
  tbsText->setObjectName(QStringLiteral("tbsText"));

  // Neither this box nor the button below has a parent yet; the layout in makeTemplateBox gives
  // them one.
  txtSimpleText = new QPlainTextEdit;
  txtSimpleText->setObjectName(QStringLiteral("txtSimpleText"));
  txtSimpleText->setReadOnly(true);
  txtSimpleText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtSimpleText->setToolTip(QStringLiteral(
      "This is the format to use to automatically create the Simple Text information. Use the Format Creator to edit "
      "it."));
  QPalette face = txtSimpleText->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  txtSimpleText->setPalette(face);
  txtSimpleText->setMinimumHeight(twipsToPixelsY(this, 900));
  // A scrolling text box gets its mouse events through the viewport, so the filter for double
  // clicks sits there and not on the box.
  txtSimpleText->viewport()->installEventFilter(this);
  cmdUseFormatCreator = new QToolButton;
  cmdUseFormatCreator->setObjectName(QStringLiteral("cmdUseFormatCreator"));
  cmdUseFormatCreator->setIcon(icon(QStringLiteral("formatcreator")));
  cmdUseFormatCreator->setIconSize(QSize(32, 32));
  cmdUseFormatCreator->setToolTip(QStringLiteral("Format Creator"));

  const OkCancelButtons buttons = makeOkCancelButtons(this);
  cmdOK = buttons.ok;
  cmdCancel = buttons.cancel;
  auto* layout = new QVBoxLayout(this);
  // No margin at the sides or the top lets the band reach the window's edges; the body below
  // brings its own side margins.
  layout->setContentsMargins(0, 0, 0, twipsToPixelsY(this, 120));
  layout->addWidget(banner_);
  auto* body = new QVBoxLayout;
  const int margin = twipsToPixelsX(this, 120);
  body->setContentsMargins(margin, 0, margin, 0);
  body->addWidget(tbsOptions);
  body->addWidget(tbsText, 1);
  body->addLayout(buttons.row);
  layout->addLayout(body, 1);

  connect(cmdUseFormatCreator, &QToolButton::clicked, this, [this] { cmdUseFormatCreator_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// `frame` must not have a layout yet. Adding the two widgets to its layout also makes `frame`
// their parent.
void WebRequestDialog::makeTemplateBox(QWidget* frame) {
  auto* row = new QHBoxLayout(frame);
  row->addWidget(txtSimpleText, 1);
  row->addWidget(cmdUseFormatCreator, 0, Qt::AlignTop);
}

void WebRequestDialog::watchFocusLoss(QWidget* box) { box->installEventFilter(this); }

// Whatever editFormat returns replaces the text; the output itself is not touched here.
void WebRequestDialog::cmdUseFormatCreator_Click() {
  txtSimpleText->setPlainText(frmFormatCreator::editFormat(this, txtSimpleText->toPlainText()));
}

// QDialog::reject is not called, so hiding the window is up to cmdCancel_Click, which must not
// call reject() itself or the two would call each other without end.
void WebRequestDialog::reject() { cmdCancel_Click(); }

// The viewport is tested first, so its own focus losses never reach boxLeft. A double click on it
// is consumed and selects no word, whereas a focus loss is only reported and then handled as
// usual.
bool WebRequestDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtSimpleText->viewport()) {
    if (event->type() == QEvent::MouseButtonDblClick) {
      cmdUseFormatCreator_Click();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut) {
    boxLeft(watched);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kestrune
