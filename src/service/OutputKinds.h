#pragma once
// The numbers and words every output shares: type numbers (which also order an update), the
// registry kind keys, the words of the update trace lines, the status codes with their standard
// texts and colours, and the update modes.
#include <QString>
#include <array>

namespace kestrune {

// Output type numbers. Only these nine are used; the service's type-indexed operations run over
// 1 to kNumberOutputTypes and find nothing for the other numbers.
namespace outputtype {
constexpr int DAB = 1;
constexpr int Encoder = 2;  // SHOUTcast / Icecast 2 metadata
constexpr int Custom = 3;
constexpr int Serial = 5;  // IP/serial device
constexpr int KIVRelay = 9;
constexpr int HTTP = 14;
constexpr int FileFTP = 15;
constexpr int Twitter = 16;
constexpr int Facebook = 17;
}  // namespace outputtype

constexpr int kNumberOutputTypes = 17;

// The nine types in ascending number: the order in which an update visits them.
constexpr std::array<int, 9> kOutputTypesInUpdateOrder = {
    outputtype::DAB,  outputtype::Encoder, outputtype::Custom,  outputtype::Serial,  outputtype::KIVRelay,
    outputtype::HTTP, outputtype::FileFTP, outputtype::Twitter, outputtype::Facebook};

// True for the nine numbers that name an output kind.
bool isOutputKind(int outputType);

// The key of the kind below a service's registry key ("DAB", "Encoder", "Custom", "Serial",
// "KIVRelay", "HTTP", "FileFTP", "Twitter", "Facebook"); empty for any other number.
QString outputKindKey(int outputType);

// The kind's word in the per-output update trace lines ("Update - Preparing " + word + " " + n).
// The File/FTP kind is "Web" there; empty for any other number.
QString outputTraceWord(int outputType);

// Output status codes shared by all output classes (each class shows the subset it uses).
namespace outputstatus {
constexpr int Off = 0;
constexpr int Connecting = 1;
constexpr int Connected = 2;
constexpr int LoggingOn = 3;
constexpr int OK = 4;
constexpr int Error = 5;
constexpr int Starting = 9;
constexpr int Paused = 10;
constexpr int Stopping = 11;
constexpr int Stopped = 12;
}  // namespace outputstatus

// The standard text of a status code: "Off", "Connecting", ..., "Unknown" for any other code.
QString standardStatusText(int status);

// Status colours (Windows colour numbers, 0x00BBGGRR).
namespace statuscolour {
constexpr qint32 Yellow = 65535;
constexpr qint32 White = 16777215;
constexpr qint32 Red = 255;
constexpr qint32 Green = 65280;  // the service window's "updated" row colour
}  // namespace statuscolour

// Update modes handed to PrepareOutput, UpdateOutput and FinishOutput.
namespace updatemode {
constexpr qint32 Periodic = 0;        // the type's update interval has passed
constexpr qint32 NewInformation = 1;  // new information from the playout system; also the near-end send
constexpr qint32 Forced = 2;          // forced by the user: send even an unchanged text
}  // namespace updatemode

}  // namespace kestrune
