#pragma once
// What the streaming-server output dialog does apart from its widgets: the fields it shows for
// an output, the look of each server kind, the clean-up of the mount point when its box is left,
// the one check of OK and the writing of the fields back into the output.
#include <QString>
#include <optional>

class QWidget;

namespace kestrune {

class cEncoderOutput;

struct EncoderOutputPropertiesModel {
  static constexpr int kNone = -1;
  int encoderType = kNone;  // item data of the chosen entry: 2 SHOUTcast v1, 3 Icecast 2
  QString serverName;
  QString port;
  QString mountPoint;
  QString password;
  QString simpleText;
  bool sendEmptyStrings = true;
  bool onlySendNewStrings = false;

  static EncoderOutputPropertiesModel fromOutput(const cEncoderOutput& output);

  // The header text, the icon's key and whether the mount point can be edited, for an entry's
  // item data; none for data that names no server kind (nothing changes then).
  struct Look {
    QString label;
    QString icon;  // "shoutcast" or "icecast2"
    bool mountPointEnabled;
  };
  static std::optional<Look> lookOf(int encoderType);

  // The mount point once its box loses the focus: trimmed, with a "/" in front ("" gives "/").
  static QString cleanMountPoint(const QString& text);

  // OK's check: a server kind must be chosen ("You must select an Encoder Type").
  bool check(QWidget* owner) const;
  void writeTo(cEncoderOutput& output) const;
};

}  // namespace kestrune
