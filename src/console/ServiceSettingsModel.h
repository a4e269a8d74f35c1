#pragma once
// What the service settings dialog does apart from its widgets: the values it shows for a service
// (read straight from the service's registry key, with the defaults of a service that has none),
// the checks of OK in their order with their messages, the writing of every value back in one
// registry write, and the preview of the generic text file. frmServiceSettings shows the fields
// and hands them back; tests drive this class without the dialog.
#include <QString>
#include <array>
#include <vector>

#include "playout/PlayoutItem.h"

class QWidget;

namespace kestrune {

struct ServiceSettingsModel {
  // The dialog's pages, in order.
  enum Page { kGeneralPage = 0, kSourcePage = 1, kUpdatesPage = 2, kSocialPage = 3 };
  // The output kinds with a periodic update, in the order their check boxes stand.
  enum PeriodicKind { kDAB = 0, kEncoder, kFileFTP, kHTTP, kSerial, kPeriodicKinds };
  // The information sources the dialog offers and the service window starts, by the code the
  // service stores as its InfoSourceType.
  static constexpr qint32 kSourceController = 0;
  static constexpr qint32 kSourceGenericFile = 51;
  // The control ports offered: the service listens on 6900 + the port.
  static constexpr int kFirstPort = 1;
  static constexpr int kLastPort = 20;

  struct PeriodicUpdate {
    bool ticked = false;
    QString text;
  };

  // ---- "General" ----
  QString serviceName;
  QString noPictureFileName;
  QString loggingPath;
  bool travelFlag = false;
  QString travelFlagActivate;
  QString travelFlagDeactivateTimeout;
  // ---- "Source Settings" ----
  qint32 infoSource = kSourceController;
  QString genericTextFile;
  int controlPort = kFirstPort;
  // The source options list is filled only when a service is shown; an empty list has no tick.
  bool sourceOptionsListed = false;
  bool stripTaggedStrings = false;
  // ---- "Updates" ----
  QString updateDisplay;
  std::array<PeriodicUpdate, kPeriodicKinds> periodic{};
  QString numberUpdates;
  bool processShowUpdates = false;
  bool processPresenterUpdates = false;
  bool updateOnTimingChange = false;
  // ---- "Social Posts" ----
  bool postToPage = false;
  QString facebookPageID;

  // The values of a service as the dialog shows them; for service 0 the state of a dialog just
  // loaded (nothing read).
  static ServiceSettingsModel read(qint16 serviceNumber);

  // The checks of OK, in order. The first that fails shows its message (owned by `owner`), sets
  // `page` to the page the dialog must show (-1: the page that is showing) and returns false. A
  // log folder that does not exist is offered for creation; the offer declined, or a creation
  // that fails, returns false without a further message.
  bool check(QWidget* owner, int& page) const;
  // Writes every value to the service's key in one registry write (all or nothing); false when the
  // registry could not be written.
  bool write(qint16 serviceNumber) const;

  // The name suggested for a service without one: "Service", then "Service 2", "Service 3", ...
  static QString suggestedName(int serviceNumber);
  // The log folder of a service without one: the playout system's message-log folder + "KIVMessages".
  static QString defaultLoggingPath();
  // The control port a service without one listens on: its number, held within the offered ports.
  static int defaultControlPort(int serviceNumber);
  // The number a box stands for when stored: the value its text starts with (0 when none), rounded
  // to the nearest whole number, halves to the even one.
  static qint32 boxNumber(const QString& text);
  // The registry key of a periodic kind below the service's key ("DAB", "Encoder", ...).
  static QString periodicKindKey(int kind);

  // The preview of a generic text file: its items as GetItemsDescription gives them, or "" when
  // the file is missing or holds nothing to show. Read every time, changed or not.
  static QString previewOf(const QString& fileName);
  // The items, current first: each as "Current Item:" or "Next Item (n):", its name, its first
  // artist and, when it has one, the time it was last updated; each line ended with CR LF and an
  // empty line after each item. Elements without an item are skipped.
  static QString GetItemsDescription(const std::vector<PlayoutItemPtr>& items);
};

}  // namespace kestrune
