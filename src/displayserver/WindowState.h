#pragma once
// The display server's window settings in the registry (HKEY_LOCAL_MACHINE
// "Software\Kestrune\Muxgate"), kept as text values like the Windows program wrote them.
#include <QString>

namespace kestrune::displayserver {

struct WindowState {
  int left = 0;  // twips
  int top = 0;   // twips
  bool miniMode = false;
  bool alwaysOnTop = false;

  static const QString& registryKey();

  // Missing, empty or non-text values read as "0"; a text counts up to its first NUL.
  static WindowState read();
  // All four values in one write; creates the key when missing. False when it could not be written.
  bool write() const;

  // A stored text taken as a number: optional blanks, an optional sign, then digits.
  static int number(const QString& text);
};

}  // namespace kestrune::displayserver
