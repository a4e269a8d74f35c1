#pragma once
// "####" inside a rendered text separates several texts that an output sends one after another,
// in their order, each as a send of its own. Every output of this library cuts its text the same
// way.
#include <QString>
#include <QStringList>

namespace kestrune {

// The separator between pieces.
inline constexpr QLatin1StringView kPieceSeparator{"####"};

// The pieces of `text`: the whole text when it holds no "####"; otherwise a leading "####" is
// dropped and the rest is cut at each "####" ("A####B" and "####A####B" give A and B, "A####"
// gives A and an empty last piece, "A########B" gives A, an empty piece and B).
QStringList SplitTextPieces(const QString& text);

// The text without a leading "####" (only the first four characters are looked at: eight "#"
// before a text leave four).
QString StripLeadingSeparator(const QString& text);

}  // namespace kestrune
