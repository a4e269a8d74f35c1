/*
 * Turns parameter text, item texts and fixed help lines into the strings that a controller
 * exchange needs. Each function works on its arguments alone, so the calls can come in any order.
 * Only the tag stripping changes what it is given; the others return new text.
 */
#include "console/ControllerCommands.h"

#include "common/GeneralProcedures.h"
#include "common/GeneralTools.h"
#include "common/TextTools.h"

namespace kestrune::controller {

QString parameterValue(const QString& parameters, const QString& key) {
  return GetParameterValueEx(parameters, key, QStringLiteral("="), true, QStringLiteral(" "), true);
}

void stripTaggedText(PlayoutItem& item) {
  auto strip = [](QString& text) {
    text = TextTools::RemoveDelimitedText(text, QStringLiteral("<"), QStringLiteral(">"));
  };
  strip(item.itemTitle);
  for (QString& artist : item.artistName) strip(artist);
  // An item may have no cart. Where it has one, the cart is changed through its pointer, so every
  // other holder of that same cart object sees the stripped texts as well.
  if (item.cart) {
    strip(item.cart->itemTitle);
    for (QString& artist : item.cart->artistName) strip(artist);
  }
}

namespace {

// "-", three blanks, the command in a column of 21, ":", three blanks and the description.
QString helpLine(const char* command, const char* description) {
  // The description starts after 4 + 21 + 4 = 29 characters, which the continuation line under
  // STATUS? matches with "-" and 28 blanks. Padding does not shorten: NET_CONTROL_LOGOFF has 18
  // characters and gets 3 blanks, while a command above 21 would push its description to the
  // right.
  return QStringLiteral("-   ") + QString::fromLatin1(command).leftJustified(21) + QStringLiteral(":   ") +
         QString::fromLatin1(description);
}

}  // namespace

QString helpMessage() {
  const QStringList lines{
      QStringLiteral("-"),
      QStringLiteral("-Commands:"),
      helpLine("HELP", "Displays this help message"),
      helpLine("LIST", "Displays a test message"),
      helpLine("SERVICE_NAME?", "Displays the service name of QRV "),
      helpLine("STATUS?", "Displays the current status of QRV and "),
      QStringLiteral("-") + QString(28, QLatin1Char(' ')) + QStringLiteral("details of other connections"),
      helpLine("VERSION?", "Displays the current version of QRV "),
      QStringLiteral("-"),
      QStringLiteral("-Olvane Control Commands:"),
      helpLine("NET_CONTROL?", "Shows the name of the current Controller "),
      helpLine("NET_CONTROL_LOGON", "Request to make yourself the Controller "),
      helpLine("NET_CONTROL_LOGOFF", "Request to release yourself as Controller "),
  };
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return text;
}

QString statusMessage(const QString& serviceName) {
  return QStringLiteral("-Service Name       : ") + serviceName + QStringLiteral("\r\n");
}

}  // namespace kestrune::controller
