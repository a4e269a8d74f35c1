/*
 * Carries the settings of a streaming-server output into the dialog's fields and back. The port
 * travels as text and becomes a number again only in writeTo. writeTo tests nothing itself, so
 * check has to pass first; otherwise kNone would end up in the output as its type.
 */
#include "outputs/streaming/EncoderOutputPropertiesModel.h"

#include "common/GeneralTools.h"
#include "outputs/streaming/cEncoderOutput.h"
#include "platform/UserInterface.h"

namespace kestrune {

EncoderOutputPropertiesModel EncoderOutputPropertiesModel::fromOutput(const cEncoderOutput& output) {
  EncoderOutputPropertiesModel m;
  // A stored type that lookOf does not know becomes kNone, so the user has to choose a kind before
  // OK is accepted.
  m.encoderType = lookOf(output.EncoderType) ? output.EncoderType : kNone;
  m.serverName = output.CastServerName;
  m.port = QString::number(output.CastServerPort);
  m.mountPoint = output.CastMountPoint;
  m.password = output.CastServerPassword;
  m.simpleText = output.SimpleTextFormat();
  m.sendEmptyStrings = output.SendEmptyStrings;
  m.onlySendNewStrings = output.OnlySendNewStrings;
  return m;
}

std::optional<EncoderOutputPropertiesModel::Look> EncoderOutputPropertiesModel::lookOf(int encoderType) {
  switch (encoderType) {
    case encodertype::SHOUTcast:
      return Look{QStringLiteral("Update SHOUTcast Server"), QStringLiteral("shoutcast"), false};
    case encodertype::Icecast2:
      return Look{QStringLiteral("Update Icecast2 Server"), QStringLiteral("icecast2"), true};
    default:
      return std::nullopt;
  }
}

QString EncoderOutputPropertiesModel::cleanMountPoint(const QString& text) {
  const QString mount = text.trimmed();
  // "live" becomes "/live", while "/live" stays as it is.
  return mount.startsWith(QLatin1Char('/')) ? mount : QLatin1Char('/') + mount;
}

bool EncoderOutputPropertiesModel::check(QWidget* owner) const {
  if (encoderType != kNone) return true;
  messageBox(QStringLiteral("You must select an Encoder Type"), mb::OkOnly | mb::Exclamation, QString(), owner);
  return false;
}

void EncoderOutputPropertiesModel::writeTo(cEncoderOutput& output) const {
  output.EncoderType = encoderType;
  output.setSimpleTextFormat(simpleText);
  output.SendEmptyStrings = sendEmptyStrings;
  output.OnlySendNewStrings = onlySendNewStrings;
  output.CastServerName = serverName;
  output.CastMountPoint = mountPoint;
  // Clamped while still a double, because converting one outside the range of qint32 is undefined:
  // -5 gives 0 and 3000000000 gives 2147483647.
  output.CastServerPort = qint32(qBound(0.0, GeneralTools::Val(port), 2147483647.0));
  output.CastServerPassword = password;
}

}  // namespace kestrune
