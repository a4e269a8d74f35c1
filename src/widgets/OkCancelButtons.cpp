/*
 * Builds a dialog's two closing buttons in a row whose leading stretch pushes them to the right.
 */
#include "widgets/OkCancelButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "widgets/DialogMetrics.h"

namespace kestrune {

OkCancelButtons makeOkCancelButtons(QWidget* dialog) {
  // The buttons are children of the dialog at once; the row has no parent until a layout takes it.
  OkCancelButtons b{new QPushButton(QStringLiteral("OK"), dialog), new QPushButton(QStringLiteral("Cancel"), dialog),
                    new QHBoxLayout};
  b.ok->setObjectName(QStringLiteral("cmdOK"));
  b.ok->setDefault(true);
  b.cancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* button : {b.ok, b.cancel}) button->setMinimumWidth(twipsToPixelsX(dialog, 1215));
  b.row->addStretch(1);
  b.row->addWidget(b.ok);
  b.row->addWidget(b.cancel);
  return b;
}

}  // namespace kestrune
