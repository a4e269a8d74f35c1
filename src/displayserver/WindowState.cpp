/*
 * Loads and stores the window's place and modes under one machine-wide registry key. read() passes
 * each value through storedText(), which turns anything unusable into "0", and then through
 * number(), so it has no failure to report: a missing key gives place 0, 0 with both modes off.
 * write() collects the key and its values in one batch and reports whether the registry took it.
 */
#include "displayserver/WindowState.h"

#include <limits>

#include "platform/Registry.h"

namespace kestrune::displayserver {

namespace {

QString storedText(const QString& name) {
  const auto v = Registry::instance().value(RegRoot::LocalMachine, WindowState::registryKey(), name);
  if (!v || v->type != RegValue::Type::String) return QStringLiteral("0");
  QString text = v->text;
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) text.truncate(nul);
  return text.isEmpty() ? QStringLiteral("0") : text;
}

}  // namespace

const QString& WindowState::registryKey() {
  static const QString key = QStringLiteral("Software\\Kestrune\\Muxgate");
  return key;
}

// Parsing stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives 0.
int WindowState::number(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  qint64 value = 0;
  for (; i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // Tested after each digit, while the 64-bit value is still far from overflowing. Larger
    // numbers are held at 2147483647, or at -2147483647 after a minus sign, so the cast to int
    // below cannot wrap.
    if (value > std::numeric_limits<int>::max()) {
      value = std::numeric_limits<int>::max();
      break;
    }
  }
  return int(negative ? -value : value);
}

WindowState WindowState::read() {
  WindowState s;
  s.left = number(storedText(QStringLiteral("Position.Left")));
  s.top = number(storedText(QStringLiteral("Position.Top")));
  s.miniMode = number(storedText(QStringLiteral("Position.MiniMode"))) != 0;
  s.alwaysOnTop = number(storedText(QStringLiteral("Position.AlwaysOnTop"))) != 0;
  return s;
}

bool WindowState::write() const {
  const RegRoot root = RegRoot::LocalMachine;
  RegistryBatch batch;
  batch.createKey(root, registryKey());
  batch.setString(root, registryKey(), QStringLiteral("Position.Left"), QString::number(left));
  batch.setString(root, registryKey(), QStringLiteral("Position.Top"), QString::number(top));
  batch.setString(root, registryKey(), QStringLiteral("Position.AlwaysOnTop"),
                  alwaysOnTop ? QStringLiteral("1") : QStringLiteral("0"));
  batch.setString(root, registryKey(), QStringLiteral("Position.MiniMode"),
                  miniMode ? QStringLiteral("1") : QStringLiteral("0"));
  return Registry::instance().apply(batch);
}

}  // namespace kestrune::displayserver
