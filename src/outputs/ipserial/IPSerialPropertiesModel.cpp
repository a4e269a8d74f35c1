/*
 * Keeps the state of the IP/serial dialog and applies the rules between its fields.
 * fillConnections() has to come before load(), which looks the stored port up in that list; clicks
 * and focus changes then adjust the state, and ok() checks it and writes it out. The selected
 * entry's data steers both the rules and the checks: below 1 is TCP, 1 or more is a COM port
 * number. In settingsText a comma marks serial settings and a colon an address with its port.
 */
#include "outputs/ipserial/IPSerialPropertiesModel.h"

#include <QRegularExpression>
#include <algorithm>

#include "common/GeneralTools.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "platform/UserInterface.h"

namespace kestrune {

namespace {
// 9600 baud, no parity, 8 data bits, 1 stop bit.
const QString kSerialDefault = QStringLiteral("9600,n,8,1");

int indexOfData(const std::vector<IPSerialPropertiesModel::Entry>& list, qint32 data) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].data == data) return int(i);
  return -1;
}
}  // namespace

const std::vector<IPSerialPropertiesModel::Entry>& IPSerialPropertiesModel::handshakingEntries() {
  static const std::vector<Entry> entries = {{QStringLiteral("None"), 0},
                                             {QStringLiteral("XOn-XOff"), 1},
                                             {QStringLiteral("RTS-CTS"), 2},
                                             {QStringLiteral("RTS+XON"), 3}};
  return entries;
}

IPSerialPropertiesModel::IPSerialPropertiesModel() = default;

// Ports 1 and 3 give TCP, 1 and 3 at indexes 0, 1 and 2. The field rules are not applied here;
// that happens in connectionClicked().
void IPSerialPropertiesModel::fillConnections(const QList<int>& comPorts) {
  connections.clear();
  connections.push_back({QStringLiteral("TCP"), -1});
  for (int n : comPorts) connections.push_back({QStringLiteral("Com Port ") + QString::number(n), n});
  connection = 0;
}

std::optional<qint32> IPSerialPropertiesModel::connectionData() const {
  if (connection < 0 || connection >= int(connections.size())) return std::nullopt;
  return connections[size_t(connection)].data;
}

void IPSerialPropertiesModel::load(const cIPSerialOutput& output) {
  if (!output.CaptionOverride.isEmpty()) {
    heading = QStringLiteral("Send to ") + output.CaptionOverride;
    caption = output.CaptionOverride + QStringLiteral(" Output Properties");
  }
  if (!output.IconOverride.isEmpty()) iconFile = output.IconOverride;

  switch (output.SerialMode) {
    case 0: {
      // A stored address that is no port number selects nothing, so OK asks for a valid port.
      static const QRegularExpression number(QStringLiteral("^\\d{1,3}$"));
      const QString address = output.SerialAddress.trimmed();
      // With ports 1 and 3 listed, address "3" selects index 2. "7" passes the pattern but is not
      // in the list, so it gives -1 as well.
      connection = number.match(address).hasMatch() ? indexOfData(connections, address.toInt()) : -1;
      settingsText = output.Settings.trimmed();
      break;
    }
    case 1:
      connection = indexOfData(connections, -1);
      settingsText = output.SerialAddress.trimmed();
      break;
    case 2:
      connection = indexOfData(connections, -2);  // offered nowhere: nothing is selected
      settingsText = output.SerialAddress.trimmed();
      break;
    // An unknown mode leaves the selection and the settings text as they were.
    default:
      break;
  }
  // Needs settingsText in place, as it may replace it: a listed COM port stored with settings that
  // hold no comma comes out with the default ones.
  connectionClicked(connection);

  handshaking = indexOfData(handshakingEntries(), output.HandShaking);
  simpleText = output.SimpleTextFormat();
  travelOn = output.TravelActivateFormat;
  travelOff = output.TravelDeactivateFormat;
  appendChars = output.AppendCharsFormat;
  alternateStrings.clear();
  // split() turns an empty string into a list of one empty entry, hence the test.
  if (!output.AlternateStrings.isEmpty()) alternateStrings = output.AlternateStrings.split(QLatin1Char('|'));

  // After the connection rules, so that a disabled box may come out ticked.
  alternateStringsWhenEmpty = output.AlternateStringsWhenEmpty;
  useSlowSend = output.UseSlowSend;
  closeAfterSend = output.CloseAfterSend;
  // Below 1 stands for no limit: 64 is only a suggestion, and ok() writes 0 while the box is
  // unticked.
  if (output.MaxNumberChars < 1) {
    maxLengthText = QStringLiteral("64");
    maxLengthTicked = false;
  } else {
    maxLengthTicked = true;
    maxLengthClicked(true);
    maxLengthText = QString::number(output.MaxNumberChars);
  }
}

void IPSerialPropertiesModel::connectionClicked(int index) {
  connection = index;
  const std::optional<qint32> data = connectionData();
  if (!data) return;
  if (*data < 1) {
    settingsLabel = QStringLiteral("Address:");
    // Going from a COM port to TCP clears "9600,n,8,1". The other way, "host:8000" has no comma
    // and gives way to the default settings.
    if (settingsText.contains(QLatin1Char(','))) settingsText.clear();
    closeAfterSendEnabled = true;
    useSlowSendEnabled = false;
    // Unticked as well as disabled, so a choice made for a COM port is not carried over to TCP;
    // closeAfterSend is treated likewise in the other branch.
    useSlowSend = false;
    handshakingEnabled = false;
  } else {
    settingsLabel = QStringLiteral("Settings:");
    if (!settingsText.contains(QLatin1Char(','))) settingsText = kSerialDefault;
    handshakingEnabled = true;
    closeAfterSendEnabled = false;
    closeAfterSend = false;
    useSlowSendEnabled = true;
  }
}

void IPSerialPropertiesModel::settingsFocusLost() {
  const std::optional<qint32> data = connectionData();
  // "host" becomes "host:8000". A text with a colon is left alone, so losing the focus again adds
  // nothing.
  if (data && *data < 0 && !settingsText.contains(QLatin1Char(':'))) settingsText += QStringLiteral(":8000");
}

void IPSerialPropertiesModel::maxLengthClicked(bool ticked) {
  maxLengthTicked = ticked;
  maxLengthEnabled = ticked;
}

// The checks come before the first write, so a refusal leaves the target as it was. A null target
// runs the checks alone.
std::optional<IPSerialPropertiesModel::Refusal> IPSerialPropertiesModel::ok(cIPSerialOutput* target) const {
  const std::optional<qint32> data = connectionData();
  if (!data) return Refusal{QStringLiteral("You must select a valid Com Port "), mb::OkOnly | mb::Information};
  if (*data < 1 && !settingsText.contains(QLatin1Char(':')))
    return Refusal{QStringLiteral("You must add a 'Port' to the end of your Address - for example '") + settingsText +
                       QStringLiteral(":8000'"),
                   mb::OkOnly | mb::Exclamation};
  if (*data >= 1 && settingsText.trimmed().isEmpty())
    return Refusal{QStringLiteral("You must enter a set of Serial Settings such as '9600,n,8,1'"),
                   mb::OkOnly | mb::Information};
  if (!target) return std::nullopt;

  cIPSerialOutput& output = *target;
  // The reverse of load(): COM port 3 is stored as mode 0 with address "3" and the text in
  // Settings, TCP as mode 1 with the text as address. Mode 2 is not written back.
  if (*data < 1) {
    output.SerialMode = 1;
    output.SerialAddress = settingsText.trimmed();
    output.Settings.clear();
  } else {
    output.SerialMode = 0;
    output.SerialAddress = QString::number(*data);
    output.Settings = settingsText.trimmed();
  }
  // No handshaking entry selected (a stored value outside the list): the stored value stays.
  if (handshaking >= 0 && handshaking < int(handshakingEntries().size()))
    output.HandShaking = handshakingEntries()[size_t(handshaking)].data;
  output.setSimpleTextFormat(simpleText);
  output.AppendCharsFormat = appendChars;
  output.TravelActivateFormat = travelOn;
  output.TravelDeactivateFormat = travelOff;
  output.AlternateStrings = alternateStrings.join(QLatin1Char('|'));
  output.AlternateStringsWhenEmpty = alternateStringsWhenEmpty;
  output.UseSlowSend = useSlowSend;
  output.CloseAfterSend = closeAfterSend;
  // The box holds up to five digits; what does not fit the setting is held at its largest value.
  output.MaxNumberChars =
      maxLengthTicked ? qint16(std::clamp(GeneralTools::Val(maxLengthText), -32768.0, 32767.0)) : qint16(0);
  return std::nullopt;
}

}  // namespace kestrune
