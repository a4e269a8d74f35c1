#pragma once
// "####" inside a rendered text separates several texts that an output sends one after another,
// each as a send of its own.
#include <QString>
#include <QStringList>

namespace kestrune {

// The pieces in their order: a text without "####" is one piece; a leading "####" is dropped and
// each piece runs up to the next "####", the last one to the end. "A####B" and "####A####B" give
// A and B, "A####" gives A and an empty piece, "A########B" gives A, an empty piece and B.
QStringList splitSendPieces(const QString& text);

}  // namespace kestrune
