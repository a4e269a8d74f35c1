#include "outputs/relay/RelayOutputPropertiesModel.h"

#include "outputs/relay/cKIVRelayOutput.h"

namespace kestrune::relaydialog {

const QString kComputerNameMessage =
    QStringLiteral("You must only enter the name of the computer running Olvane KIV to relay the information to!");

QString PortEntryText(int port) { return QStringLiteral("Port ") + QString::number(port); }

Heading HeadingOf(const cKIVRelayOutput& output) {
  Heading heading;
  if (!output.CaptionOverride.isEmpty()) {
    heading.outputType = QStringLiteral("Send to ") + output.CaptionOverride;
    heading.caption = output.CaptionOverride + QStringLiteral(" Output Properties");
  }
  heading.iconFile = output.IconOverride;
  return heading;
}

QString ServerTextAfterFocusLost(const QString& text) {
  QString t = text;
  t.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
  const qsizetype slash = t.indexOf(QLatin1Char('/'));
  if (slash >= 0) t.truncate(slash);
  return t;
}

std::optional<QString> CheckServerText(const QString& text) {
  // The colon also rules out "studio2:6902" and IPv6 addresses.
  for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
    if (text.contains(c)) return kComputerNameMessage;
  return std::nullopt;
}

}  // namespace kestrune::relaydialog
