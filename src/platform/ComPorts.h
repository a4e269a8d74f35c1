#pragma once
// COM ports: "COM" + n is the device named by the text value "COM" + n under HKEY_LOCAL_MACHINE
// "SOFTWARE\Kestrune\COM Ports" (e.g. "/dev/ttyUSB0", or a pty of socat in a test), else
// /dev/ttyS(n-1).
#include <QString>
#include <vector>

namespace kestrune {

// The device of port n (1..255); "" for a number outside that range.
QString comPortDevice(int n);
// The same for a port name such as "COM3" (any case); "" when it is not a COM port name.
QString comPortDevice(const QString& portName);

// The port numbers of 1..255 whose device exists, ascending. A mapped port exists when its
// device path does; an unmapped /dev/ttyS port when its device node exists and the kernel knows
// a UART behind it (/sys/class/tty/ttySn/type not 0).
std::vector<int> existingComPorts();

}  // namespace kestrune
