/*
 * Holds an HTTP output's settings as plain fields while they are edited, so the output itself
 * stays untouched until they are written back. fromOutput takes the snapshot, check judges the
 * edited fields without altering them, and writeTo copies them into the output. The port stays
 * text in between; check and writeTo both convert it through portNumber, so the number judged is
 * the number stored.
 */
#include "outputs/http/HTTPOutputPropertiesModel.h"

#include <cmath>

#include "common/GeneralTools.h"
#include "outputs/http/cHTTPOutput.h"
#include "platform/UserInterface.h"

namespace kestrune {

HTTPOutputPropertiesModel HTTPOutputPropertiesModel::fromOutput(const cHTTPOutput& output) {
  HTTPOutputPropertiesModel m;
  // A stored type other than 0 or 1 becomes kNone, which check refuses until the user picks an
  // entry.
  m.serverType = output.ServerType == 0 || output.ServerType == 1 ? output.ServerType : kNone;
  m.requestType = output.HTTPRequestType == 0 || output.HTTPRequestType == 1 ? output.HTTPRequestType : kNone;
  m.serverName = output.ServerName;
  m.port = QString::number(output.ServerPort);
  m.url = output.URL;
  m.simpleText = output.SimpleTextFormat();
  m.appendChars = output.AppendCharsFormat;
  m.authentication = output.UseAuthentication;
  m.userName = output.UserName;
  m.password = output.Password;
  m.sendEmptyStrings = output.SendEmptyStrings;
  m.onlySendNewStrings = output.OnlySendNewStrings;
  m.sendDataAsURLForPost = output.SendDataAsURLForPost;
  return m;
}

QString HTTPOutputPropertiesModel::caption(const cHTTPOutput& output) {
  return output.CaptionOverride.isEmpty() ? QStringLiteral("HTTP Output Properties")
                                          : output.CaptionOverride + QStringLiteral(" Output Properties");
}

QString HTTPOutputPropertiesModel::label(const cHTTPOutput& output) {
  return output.CaptionOverride.isEmpty() ? QStringLiteral("Send an HTTP Get/Post")
                                          : QStringLiteral("Send to ") + output.CaptionOverride;
}

QString HTTPOutputPropertiesModel::cleanServerName(const QString& text) {
  QString name = text;
  name.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
  const qsizetype slash = name.indexOf(QLatin1Char('/'));
  if (slash >= 0) name.truncate(slash);
  return name;
}

int HTTPOutputPropertiesModel::portNumber() const {
  const double value = GeneralTools::Val(port);
  // The range test comes before the rounding so that the result fits an int. A value of 80.6 gives
  // 81; a negative one, NaN, or 1e9 and above gives 0.
  return value >= 0 && value < 1e9 ? int(std::lround(value)) : 0;
}

bool HTTPOutputPropertiesModel::check(QWidget* owner) const {
  auto warn = [owner](const QString& text) {
    messageBox(text, mb::OkOnly | mb::Exclamation, QString(), owner);
    return false;
  };
  // Only an explicit Yes goes on; any other answer makes check return false.
  auto confirm = [owner](const QString& text) {
    return messageBox(text, mb::YesNo | mb::Question | mb::DefaultButton2, QString(), owner) == mb::Yes;
  };
  if (serverType == kNone) return warn(QStringLiteral("You musy choose a Server Type"));
  const int number = portNumber();
  if (serverType == 0 && number == 443 &&
      !confirm(
          QStringLiteral("Port 443 is usually only used for HTTPS connections - are you sure you want to continue?")))
    return false;
  // This question comes before the range test, so an HTTPS port of 70000 is asked about first and,
  // even after Yes, refused further down.
  if (serverType == 1 && number != 443 &&
      !confirm(QStringLiteral(
          "Normally servers require HTTPS connections on port 443 - are you sure you want to continue?")))
    return false;
  if (requestType == kNone) return warn(QStringLiteral("You musy choose a Request Type"));
  // The colon is refused as well because RequestURL adds the scheme and the port itself.
  if (serverName.contains(QLatin1Char('/')) || serverName.contains(QLatin1Char('\\')) ||
      serverName.contains(QLatin1Char(':')))
    return warn(
        QStringLiteral("You must only enter the name of the server to send the HTTP request to, you don't "
                       "need to add http:// or any / or \\"));
  // A TCP port has 16 bits; a bigger number would name another port than the one typed.
  if (number > 65535) return warn(QStringLiteral("The port must be a number from 0 to 65535"));
  return true;
}

// Copies without any test: a type still at kNone would be stored as -1. Only the object in memory
// changes; SaveSettings puts it into the registry.
void HTTPOutputPropertiesModel::writeTo(cHTTPOutput& output) const {
  output.HTTPRequestType = requestType;
  output.ServerType = serverType;
  output.ServerName = serverName;
  output.ServerPort = portNumber();
  output.URL = url;
  output.setSimpleTextFormat(simpleText);
  output.AppendCharsFormat = appendChars;
  output.UseAuthentication = authentication;
  output.UserName = userName;
  output.Password = password;
  output.SendEmptyStrings = sendEmptyStrings;
  output.OnlySendNewStrings = onlySendNewStrings;
  output.SendDataAsURLForPost = sendDataAsURLForPost;
}

}  // namespace kestrune
