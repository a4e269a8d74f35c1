#pragma once
// Helpers for the tests of the shared dialogs.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

#include "support/Patience.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestrune::test {

// Sends a close-box click (a close request from the window manager) to a window.
inline void clickCloseBox(QWidget* w) { w->close(); }

}  // namespace kestrune::test
