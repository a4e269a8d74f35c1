#pragma once
// The pictures of the broadcast output dialogs, drawn at the size asked for so that they stay
// sharp at any screen resolution.
#include <QIcon>
#include <QPixmap>

namespace kestrune::broadcastpictures {

// A transmitter mast sending waves: the picture of the DAB output's kind.
QPixmap Transmitter(int size);
// Two computers with an arrow from one to the other: the picture of the relay output's kind.
QPixmap Relay(int size);
// The Format Creator button: a pen over a line of text.
QIcon FormatCreator();
// The list editor button: a list with a pen.
QIcon EditList();

}  // namespace kestrune::broadcastpictures
