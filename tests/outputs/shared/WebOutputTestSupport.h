#pragma once
// Shared pieces of the web output tests: a service that plays a song, and a capture of the debug
// log for the checks that a password never reaches it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "common/DebugLog.h"
#include "playout/PlayoutItem.h"
#include "service/cKIVService.h"
#include "support/DebugCapture.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestrune::test {

inline PlayoutItemPtr makeArtistItem(qint32 type, const QString& title, const QString& artist) {
  auto item = PlayoutItem::create();
  item->itemType = type;
  item->itemTitle = title;
  item->artistName[0] = artist;
  return item;
}

// A service whose current item is the song "Café Song" by "A & B".
inline std::unique_ptr<cKIVService> makePlayingService() {
  auto service = std::make_unique<cKIVService>();
  service->ServiceName = QStringLiteral("Kestrune FM");
  service->NoPictureFileName = QStringLiteral("nopicture.jpg");
  service->SetCurrentItem(makeArtistItem(7, QStringLiteral("Caf\u00e9 Song"), QStringLiteral("A & B")));
  return service;
}

}  // namespace kestrune::test
