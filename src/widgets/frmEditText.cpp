/*
 * Edits one string in a modal dialog. editText() puts the string into tag_, showEvent() fills the
 * text area from it, and only OKB_Click() writes the area's plain text back and sets accepted_.
 * All ways out hide the dialog rather than destroy it, so the opener can still read both fields
 * afterwards.
 */
#include "widgets/frmEditText.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/CodePage.h"
#include "widgets/DialogMetrics.h"
#include "widgets/ModalDialog.h"
#include "widgets/RichText.h"

namespace kestrune {

frmEditText::frmEditText(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmEditText"));
  setWindowTitle(tr("Text Editor"));
  rtxtText = new QTextEdit(this);
  rtxtText->setObjectName(QStringLiteral("rtxtText"));
  rtxtText->setAcceptRichText(false);  // pasted text comes in plain
  OKB = new QPushButton(tr("OK"), this);
  OKB->setObjectName(QStringLiteral("OKB"));
  OKB->setDefault(true);
  CancelB = new QPushButton(tr("Cancel"), this);
  CancelB->setObjectName(QStringLiteral("CancelB"));
  for (QPushButton* b : {OKB, CancelB}) {
    b->setMinimumWidth(twipsToPixelsX(this, 1335));
    // With auto-default off, focusing Cancel does not make it the default button: Enter there
    // still presses OK.
    b->setAutoDefault(false);
  }

  auto* layout = new QVBoxLayout(this);
  const int m = twipsToPixelsX(this, 60);
  layout->setContentsMargins(m, m, m, m * 2);
  layout->addWidget(rtxtText, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKB);
  buttons->addWidget(CancelB);
  layout->addLayout(buttons);
  resize(twipsToPixelsX(this, 9390), twipsToPixelsY(this, 4920));
  setTabOrder(rtxtText, OKB);
  setTabOrder(OKB, CancelB);

  connect(OKB, &QPushButton::clicked, this, &frmEditText::OKB_Click);
  connect(CancelB, &QPushButton::clicked, this, &frmEditText::CancelB_Click);
}

void frmEditText::showEvent(QShowEvent* e) {
  // The text area shows the tag, formatted when it is rich text. It is filled when the dialog is
  // shown rather than at every activation, so that switching away and back keeps the user's edits.
  const QByteArray bytes = codepage::fromUnicode(tag_);
  // A failed read() leaves the document unchanged, so setPlainText() then shows the tag literally,
  // markup included.
  if (!richtext::looksLikeRtf(bytes) || !richtext::read(bytes, *rtxtText->document())) rtxtText->setPlainText(tag_);
  rtxtText->moveCursor(QTextCursor::Start);
  rtxtText->setFocus(Qt::OtherFocusReason);
  // Cleared at showing, so that a Cancel after an earlier OK is not reported as accepted.
  accepted_ = false;
  QDialog::showEvent(e);
}

void frmEditText::OKB_Click() {
  tag_ = rtxtText->toPlainText();  // formatting is dropped
  accepted_ = true;
  hide();
}

void frmEditText::CancelB_Click() { hide(); }

// QDialog calls this for Escape and for the close box, so both leave tag_ untouched.
void frmEditText::reject() { CancelB_Click(); }

bool frmEditText::editText(QWidget* owner, QString& text) {
  frmEditText dialog(owner);
  dialog.setTag(text);
  dialog.setWindowModality(Qt::ApplicationModal);
  execModal(dialog);
  if (dialog.accepted()) text = dialog.tag();
  return dialog.accepted();
}

}  // namespace kestrune
