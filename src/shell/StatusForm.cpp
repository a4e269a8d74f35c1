#include "shell/StatusForm.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "shell/ShellFonts.h"
#include "widgets/DialogMetrics.h"

namespace kestrune {

namespace {
QLabel* makeLine(QWidget* parent, const char* name, QRect twips) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignCenter);
  label->setFont(designFont(8.25, true));
  label->setGeometry(twipsToPixelsX(parent, twips.x()), twipsToPixelsY(parent, twips.y()),
                     twipsToPixelsX(parent, twips.width()), twipsToPixelsY(parent, twips.height()));
  return label;
}
}  // namespace

// No caption, a fixed border, not in the task bar: a tool window without a title bar.
StatusForm::StatusForm(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("StatusForm"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowIcon(QIcon());
  setFixedSize(twipsToPixelsX(this, kWidthTwips), twipsToPixelsY(this, kHeightTwips));
  // Its fixed border, drawn by the window itself: without a caption window managers draw none.
  auto* border = new QFrame(this);
  border->setFrameStyle(QFrame::Panel | QFrame::Raised);
  border->setLineWidth(2);
  border->setGeometry(rect());
  FirstLine = makeLine(this, "FirstLine", QRect(120, 60, 3855, 315));
  SecondLine = makeLine(this, "SecondLine", QRect(120, 420, 3855, 315));
  Form_Load();
}

void StatusForm::Form_Load() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
}

void StatusForm::showCentredOn(QWidget* owner) {
  show();
  if (!owner) return;
  // Against the owner's outer frame, as the window manager placed it.
  const QRect main = owner->frameGeometry();
  const QRect own = frameGeometry();
  move(main.x() + (main.width() - own.width()) / 2, main.y() + (main.height() - own.height()) / 2);
}

void StatusForm::keyPressEvent(QKeyEvent* event) { event->ignore(); }

}  // namespace kestrune
