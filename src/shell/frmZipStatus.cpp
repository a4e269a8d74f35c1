/*
 * Shows the progress of a packing job and records the wish to cancel it. It does not stop the
 * work: Cancel only sets CancelOption and leaves the window open, and the code that packs has to
 * read the flag. A close event clears the flag, so it must be read before the window is closed.
 */
#include "shell/frmZipStatus.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrune {

namespace {
QProgressBar* makeBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}
}  // namespace

frmZipStatus::frmZipStatus(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmZipStatus"));
  setWindowTitle(QStringLiteral("Zipping - "));
  lblMinor = new QLabel(this);
  lblMinor->setObjectName(QStringLiteral("lblMinor"));
  prgMinor = makeBar(this, "prgMinor");
  lblMajor = new QLabel(QStringLiteral("Overall Progress"), this);
  lblMajor->setObjectName(QStringLiteral("lblMajor"));
  prgMajor = makeBar(this, "prgMajor");
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  connect(cmdCancel, &QPushButton::clicked, this, [this] { CancelOption = true; });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblMinor);
  layout->addWidget(prgMinor);
  layout->addWidget(lblMajor);
  layout->addWidget(prgMajor);
  layout->addWidget(cmdCancel, 0, Qt::AlignRight);
  setMinimumWidth(360);
}

// QProgressBar ignores a value outside its range, which would leave the bar at its old position.
// Clamping makes 105 show as 100 and -3 as 0.
void frmZipStatus::setMinorProgress(qint16 value) { prgMinor->setValue(std::clamp<int>(value, 0, 100)); }

void frmZipStatus::setMajorProgress(qint16 value) { prgMajor->setValue(std::clamp<int>(value, 0, 100)); }

void frmZipStatus::closeEvent(QCloseEvent* event) {
  CancelOption = false;
  QDialog::closeEvent(event);
}

}  // namespace kestrune
