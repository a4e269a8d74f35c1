#pragma once
// The band at the top of an output's properties dialog: the kind's picture and, in large bold
// type, what the output does, on white. The dialog puts the band into its layout and sets the
// picture and the text.
class QFrame;
class QLabel;
class QString;
class QWidget;

namespace kestrune {

struct HeadingBand {
  QFrame* band;   // "picOutputType"
  QLabel* image;  // "imgOutputType"
  QLabel* text;   // "lblOutputType"
};

HeadingBand makeHeadingBand(QWidget* dialog, const QString& text);

}  // namespace kestrune
