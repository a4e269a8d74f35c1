#pragma once
// The display server's own artwork, drawn at run time: the front of a DAB receiver (800 by 280
// pixels, 12000 by 4200 twips) with a display window and two service buttons, and the four
// button images (pressed and released, left and right).
#include <QImage>

namespace kestrune::displayserver {

enum class ButtonImage { LeftDown, LeftUp, RightDown, RightUp };

class ReceiverArtwork {
 public:
  // The receiver front with both buttons released.
  static QImage receiver();
  // One button picture (960 by 885 twips); its top left 60 by 55 pixels are the button.
  static QImage button(ButtonImage which);
  // The window's icon: a small receiver display (32 by 32 pixels).
  static QImage icon();
};

}  // namespace kestrune::displayserver
