#pragma once
// What the relay output dialog shows and what its OK accepts, without the window.
#include <QString>
#include <optional>

namespace kestrune {

class cKIVRelayOutput;

namespace relaydialog {

// The port numbers the dialog offers ("Port 1" to "Port 20").
constexpr int kFirstPort = 1;
constexpr int kLastPort = 20;
QString PortEntryText(int port);

// The message of OK for a computer name that holds "/", "\" or ":".
extern const QString kComputerNameMessage;

// The header and caption the dialog shows for an output (a wrapping output's name and icon when
// it gives them).
struct Heading {
  QString caption = QStringLiteral("Olvane KIV Relay Output Properties");
  QString outputType = QStringLiteral("Relay to another Olvane KIV");
  QString iconFile;  // the icon's file; empty: the dialog's own picture
};
Heading HeadingOf(const cKIVRelayOutput& output);

// The computer-name box after it loses the focus: every "http://" (any case) removed, then the
// text cut before its first "/".
QString ServerTextAfterFocusLost(const QString& text);

// The message OK shows instead of closing, or none when the name is accepted (an empty name is).
std::optional<QString> CheckServerText(const QString& text);

}  // namespace relaydialog
}  // namespace kestrune
