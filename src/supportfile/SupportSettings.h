#pragma once
// The installation's support settings: who the installation is to the support team and where
// support files are uploaded. Text values under HKEY_LOCAL_MACHINE "SOFTWARE\Kestrune\Support
// File" (docs/support-file.md); nothing here writes them.
#include <QString>

namespace kestrune::supportsettings {

QString registryKey();  // "SOFTWARE\Kestrune\Support File"

QString customerIdentifier();   // "CustomerID", default ""
QString customerName();         // "CustomerName", default the computer's name
QString supportEmailAddress();  // "SupportEmail", default "support@kestrune.com"

// The upload destination: "UploadAddress", an ftp://, http:// or https:// address ("" for none).
QString uploadAddress();
QString uploadUserName();  // "UploadUserName"
QString uploadPassword();  // "UploadPassword", kept in the stored (scrambled) form of passwords

}  // namespace kestrune::supportsettings
