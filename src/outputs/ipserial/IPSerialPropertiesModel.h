#pragma once
// What the IP/serial output's properties dialog does, without the widgets: the connection and
// handshaking lists, the rules that switch the boxes between a COM port and a TCP address, the
// checks of OK and what OK writes into the output. frmIPSerialOutputProperties shows this state
// and forwards the user's input here.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestrune {

class cIPSerialOutput;

class IPSerialPropertiesModel {
 public:
  struct Entry {
    QString text;
    qint32 data;
  };
  // ("None", 0), ("XOn-XOff", 1), ("RTS-CTS", 2), ("RTS+XON", 3).
  static const std::vector<Entry>& handshakingEntries();

  IPSerialPropertiesModel();

  // Fills the connection list with "TCP" (data -1) and "Com Port " + n for each port number, and
  // selects "TCP".
  void fillConnections(const QList<int>& comPorts);
  // Shows the output's settings (the lists must be filled first).
  void load(const cIPSerialOutput& output);

  // A connection entry was chosen (or its text changed): index into connections, -1 for none.
  void connectionClicked(int index);
  // The settings box lost the focus: a TCP address without a port gets ":8000".
  void settingsFocusLost();
  void maxLengthClicked(bool ticked);
  // The settings box's key filter: it takes no blank (the length box takes digits and editing
  // keys only).
  static bool settingsKeyAllowed(int keyAscii) { return keyAscii != ' '; }

  struct Refusal {
    QString text;
    int style;  // mb:: buttons and icon
  };
  // OK: the first failed check, or none after writing the fields into `output` (when given).
  std::optional<Refusal> ok(cIPSerialOutput* output) const;

  // The selected connection entry's data, or none.
  std::optional<qint32> connectionData() const;

  // ---- What the dialog shows ----
  QString caption = QStringLiteral("IP or RS232 Output Properties");
  QString heading = QStringLiteral("Send to IP Address or RS232");
  QString iconFile;  // a custom output's icon file; empty: the standard icon

  std::vector<Entry> connections;
  int connection = -1;  // selected entry, -1 none
  QString settingsLabel = QStringLiteral("&Settings:");
  QString settingsText;
  bool handshakingEnabled = true;
  int handshaking = -1;  // selected entry of handshakingEntries(), -1 none
  bool closeAfterSendEnabled = true;
  bool closeAfterSend = false;
  bool useSlowSendEnabled = true;
  bool useSlowSend = false;
  bool maxLengthTicked = false;
  bool maxLengthEnabled = false;
  QString maxLengthText = QStringLiteral("64");
  QString simpleText;
  QString appendChars;
  QString travelOn;
  QString travelOff;
  QStringList alternateStrings;
  bool alternateStringsWhenEmpty = false;
};

}  // namespace kestrune
