/*
 * Turns COM port numbers and names into Linux device paths, asking the registry first and falling
 * back to the ttyS devices. The lookup by name ends in the one by number, so both share its range
 * check.
 */
#include "platform/ComPorts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/Registry.h"

namespace kestrune {

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\Kestrune\\COM Ports");

QString mapped(int n) {
  auto v = Registry::instance().value(RegRoot::LocalMachine, kKey, QStringLiteral("COM%1").arg(n));
  // A value of another type or of blanks only counts as no mapping.
  return v && v->type == RegValue::Type::String ? v->text.trimmed() : QString();
}

bool uartPresent(int index) {
  QFile type(QStringLiteral("/sys/class/tty/ttyS%1/type").arg(index));
  if (!type.open(QIODevice::ReadOnly)) return true;  // no such attribute: trust the device node
  return type.readAll().trimmed() != "0";
}
}  // namespace

QString comPortDevice(int n) {
  if (n < 1 || n > 255) return {};
  const QString m = mapped(n);
  return m.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(n - 1) : m;
}

QString comPortDevice(const QString& portName) {
  // " com3: " gives 3; COM0 and COM999 match too, but the range check on the number then returns
  // an empty path.
  static const QRegularExpression re(QStringLiteral("^\\s*COM(\\d{1,3})\\s*:?\\s*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(portName);
  return m.hasMatch() ? comPortDevice(m.captured(1).toInt()) : QString();
}

std::vector<int> existingComPorts() {
  std::vector<int> out;
  for (int n = 1; n <= 255; ++n) {
    const QString m = mapped(n);
    if (!m.isEmpty()) {
      // A mapped port whose path is missing is left out, with no fallback to ttyS.
      if (QFileInfo::exists(m)) out.push_back(n);
    } else if (QFileInfo::exists(QStringLiteral("/dev/ttyS%1").arg(n - 1)) && uartPresent(n - 1)) {
      out.push_back(n);
    }
  }
  return out;
}

}  // namespace kestrune
