#pragma once
// Facts about this computer that the programs show or send.
#include <QString>

namespace kestrune {

// This computer's name (the host name).
QString computerName();

}  // namespace kestrune
