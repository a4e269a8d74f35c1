#pragma once
// Checks a window against the Windows dialog keys: Enter on each focused push or tool button
// presses that button and no other. The buttons' own connections are cut first, so that pressing
// one opens, closes or changes nothing; a window is shown and activated for the check.
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

namespace kestrune::test {

// The buttons whose Enter went wrong, as "name: what happened"; empty when all is well. Also
// fails when the window has no button to try.
inline QStringList enterOnEachFocusedButton(QWidget& window) {
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return {QStringLiteral("the window did not become active")};
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b))) continue;
    if (!b->isVisible() || !b->isEnabled() || b->focusPolicy() == Qt::NoFocus) continue;
    QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
    buttons.push_back(b);
  }
  if (buttons.empty()) return {QStringLiteral("no button to press")};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (QAbstractButton* b : buttons) spies.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
  QStringList problems;
  for (size_t i = 0; i < buttons.size(); ++i) {
    QAbstractButton* b = buttons[i];
    const QString name = b->objectName().isEmpty() ? b->text() : b->objectName();
    for (auto& s : spies) s->clear();
    b->setFocus(Qt::TabFocusReason);
    if (!b->hasFocus()) {
      problems << name + QStringLiteral(": cannot take the focus");
      continue;
    }
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    for (size_t j = 0; j < buttons.size(); ++j) {
      const int expected = i == j ? 2 : 0;
      if (spies[j]->count() != expected)
        problems << name + QStringLiteral(": Enter pressed ") +
                        (buttons[j]->objectName().isEmpty() ? buttons[j]->text() : buttons[j]->objectName()) +
                        QStringLiteral(" %1 time(s)").arg(spies[j]->count());
    }
    if (!window.isVisible()) {
      problems << name + QStringLiteral(": the window closed");
      break;
    }
  }
  return problems;
}

}  // namespace kestrune::test
