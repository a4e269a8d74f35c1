#pragma once
// The number rules of the template language: item numbers of NEXT and PREVIOUS selectors, the
// type number of an ITEMTYPE condition and the whole seconds of DURATIONSECS. None of them may
// convert a float to an integer it does not fit.
#include <QString>
#include <QStringView>

namespace kestrune::templatenumbers {

// Rounds halves to the even neighbour, as the Windows program's conversions do. A value beyond
// the 64-bit range saturates; not a number gives 0.
qint64 roundHalfEven(double v);

// A number of seconds rounded to a whole number (halves to even) as decimal text, whatever its
// size: beyond the 64-bit range the whole digits of the rounded value. Not a number or an
// infinite value gives "0".
QString wholeSecondsText(double v);

// The numeric value a text begins with (leading blanks and tabs skipped), like the Windows
// program's Val; 0 when it begins with no number.
double leadingNumber(QStringView text);

// Item number of a NEXT or PREVIOUS selector: the number its fifth character on begins with;
// missing, zero or negative means 1.
qint64 itemNumber(QStringView selector);

}  // namespace kestrune::templatenumbers
