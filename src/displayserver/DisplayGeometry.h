#pragma once
// Sizes and places of the display server's window, in twips (15 twips to the pixel) unless a
// name says pixels. The receiver artwork and the hot spots are laid out on this grid.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrune::displayserver {

constexpr int kTwipsPerPixel = 15;

constexpr int toPixels(int twips) { return twips / kTwipsPerPixel; }
constexpr int toTwips(int pixels) { return pixels * kTwipsPerPixel; }

// The receiver picture picDABFrontEnd.
constexpr int kReceiverWidth = 12000;
constexpr int kReceiverHeight = 4200;

// The text area picText in the two display modes.
constexpr QRect kFullTextArea{705, 1920, 7755, 1875};
constexpr int kFullFontSize = 72;
constexpr QRect kMiniTextArea{0, 0, 4800, 975};
constexpr int kMiniFontSize = 26;

// The text colour of the display (&H0000FF00&: pure green).
constexpr unsigned kTextColour = 0x00FF00;

// One step of the scroll: every kScrollPeriodMs the text moves kScrollStep twips to the left.
constexpr int kScrollPeriodMs = 20;
constexpr int kScrollStep = 50;

// The hot spots of the two receiver buttons (bounds included).
constexpr int kButtonTop = 2415, kButtonBottom = 3300;
constexpr int kLeftButtonLeft = 9300, kLeftButtonRight = 10215;
constexpr int kRightButtonLeft = 10410, kRightButtonRight = 11400;

// The button images: pictures of 960 by 885 twips of which the top left 60 by 55 pixels are
// drawn onto the receiver at these pixel places.
constexpr QSize kButtonPictureTwips{960, 885};
constexpr QSize kButtonImagePixels{60, 55};
constexpr QPoint kLeftButtonPixel{620, 165};
constexpr QPoint kRightButtonPixel{700, 165};

}  // namespace kestrune::displayserver
