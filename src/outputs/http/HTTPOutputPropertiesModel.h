#pragma once
// What the HTTP output dialog does apart from its widgets: the fields it shows for an output,
// the caption and label a custom output gives it, the clean-up of the server name when its box is
// left, the checks of OK (with their messages and questions, through the user interface) and the
// writing of the fields back into the output.
#include <QString>

class QWidget;

namespace kestrune {

class cHTTPOutput;

struct HTTPOutputPropertiesModel {
  // The choices of the two lists, by item data.
  static constexpr int kNone = -1;
  int serverType = kNone;   // 0 HTTP, 1 HTTPS
  int requestType = kNone;  // 0 GET, 1 POST
  QString serverName;
  QString port;
  QString url;
  QString simpleText;
  QString appendChars;
  bool authentication = false;
  QString userName;
  QString password;
  bool sendEmptyStrings = false;
  bool onlySendNewStrings = false;
  bool sendDataAsURLForPost = false;

  // The output's values; a type that no entry has selects none.
  static HTTPOutputPropertiesModel fromOutput(const cHTTPOutput& output);

  static QString caption(const cHTTPOutput& output);  // "HTTP Output Properties", or the custom name's
  static QString label(const cHTTPOutput& output);    // "Send an HTTP Get/Post", or "Send to " + the name

  // The server name as it stands once its box loses the focus: every "http://" removed (without
  // regard to case) and, when a "/" remains, the text cut before the first one. "https://" stays,
  // so "https://name" becomes "https:", which OK refuses.
  static QString cleanServerName(const QString& text);

  // The checks of OK, in order; each failure shows one message (owned by `owner`) and returns
  // false. The port questions have No as their default.
  bool check(QWidget* owner) const;
  // Writes the fields into the output (call after check).
  void writeTo(cHTTPOutput& output) const;
  // The number the port text begins with (0 when none).
  int portNumber() const;
};

}  // namespace kestrune
