#pragma once
// The service object: one per configured service (station), owned by its service window, which is
// the one listener of its signals (connected directly: every signal is delivered before the
// raising operation goes on).
//
// It holds the service's settings as public members named like the registry values that store
// them, the now-playing state the playout system sends (items are shared objects held by
// reference: a setter keeps the very object given, a getter hands out the stored object), the
// nine ordered output lists with their per-type update bookkeeping, and the update engine that
// drives every output through the three passes of iKIVOutput.
//
// One piece of work that drives outputs (an update, an item-near-end send, a travel-flag send)
// runs at a time. An output may run the message loop while it works, so a controller line can ask
// for more work in the middle of it: that request is remembered (several update requests become one,
// with the strongest mode) and runs as soon as the current work has ended.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "service/OutputKinds.h"
#include "service/iKIVOutput.h"

namespace kestrune {

class PlayoutItem;
using PlayoutItemPtr = std::shared_ptr<PlayoutItem>;

class cKIVService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Updating MEMBER Updating)

 public:
  explicit cKIVService(QObject* parent = nullptr);
  ~cKIVService() override;

  // ---- Settings and state (a new object holds empty texts, zeros and false) ----
  QString ServiceName;                     // empty: the service is not enabled
  QString NoPictureFileName;               // what a picture-file tag yields for a cart without a picture
  QString LoggingPath;                     // the DAB and IP/serial outputs write their daily logs below it
  QString TravelFlagActivateString;        // a new current item whose title starts with it raises the flag
  qint16 TravelFlagDeactivateTimeout = 0;  // seconds from a pending clear to the clear
  QDateTime TravelFlagActivated;           // when the flag went up; null while it is down
  QDateTime TravelFlagDeActivated;         // when the clear became pending; null while none is
  bool TravelFlagDeactivatePending = false;
  qint32 OlvaneTCPControlPort = 0;  // the control server listens on 6900 + this
  qint32 InfoSourceType = 0;        // 0 controller connection, 51 generic text file, else none
  QString InfoSourceFileName;
  QString PresenterLoginName;
  QString PresenterFullName;
  QString ShowReference;
  QString ShowTitle;
  QString LastSocialReference;  // destinations of the last accepted manual post
  QString LastSocialPost;       // its rendered message
  bool Updating = false;        // true exactly while one output type is being updated
  bool InstantUpdate = false;
  qint32 UpdateDisplayInterval = 0;
  qint16 NumberUpdatesOnServer = 0;    // length of the update-number cycle
  qint16 LastUpdateOnServerIndex = 0;  // the current update number (0 before the first update)
  qint16 UpdateOnTimingChange = 0;     // -1 on, 0 off
  bool ProcessPresenterUpdates = false;
  bool ProcessShowUpdates = false;
  QString FacebookPageID;

  // ---- Service ----
  qint16 ServiceNumber() const { return serviceNumber_; }  // 0 while no service is loaded

  // ---- Registry storage (KIVServiceStorage.cpp) ----
  // Closes the service (ClearService) and, for a number above 0, reads the service's values and all
  // of its outputs from ServicesKey() + "\Service" + number, then raises ServiceOpened. False
  // (and only closed) for 0 or below. While ImportingPreviousVersion() is set the previous tree's
  // value types and kind keys are read.
  bool LoadService(qint16 ServiceNumber);
  // Replaces the service's stored key by what the object holds (values, kinds and every output's
  // SaveSettings) in one atomic write; "StripTaggedStrings" keeps its stored value. Nothing is
  // written for a closed service, for one that was loaded incompletely, or when an output fails to
  // save; the last two are reported through ReportError and leave the stored key as it was.
  // False when it refused or failed; true when written, and for a closed service (nothing to store).
  bool StoreServiceInformation();
  // True when the last LoadService could not read every output (an output class missing, or an
  // output's ReadSettings failing); such a service is not stored.
  bool LoadedIncompletely() const { return !loadProblems_.isEmpty(); }

  // ---- Update engine ----
  // Updates every due output type in ascending type number (mode: updatemode::...).
  void UpdateOutputs(qint32 ForceUpdateMode);
  // Sends "SAE" + CR LF through the streaming-server and the IP/serial outputs.
  void CurrentItemNearEnd();
  // True while a piece of work drives outputs: an update (also between its output types), an
  // item-near-end send or a travel send, with the work remembered meanwhile. WorkFinished follows.
  bool WorkInProgress() const { return busy_; }

  qint16 NumberOutputTypes() const { return kNumberOutputTypes; }

  // ---- Items ----
  PlayoutItemPtr CurrentItem() const { return currentItem_; }
  // Moves the current item into the history and makes NewItem current; false (nothing changed)
  // when NewItem is none.
  bool SetCurrentItem(PlayoutItemPtr NewItem);
  PlayoutItemPtr ComingSoonItem();  // creates, keeps and returns an empty item while there is none
  void setComingSoonItem(PlayoutItemPtr NewItem);
  PlayoutItemPtr NextItem(int Index) const;  // 1..50, else none
  void setNextItem(int Index, PlayoutItemPtr NewItem);
  PlayoutItemPtr PreviousItem(int Index) const;  // 1..50 (1 is the most recent), else none
  void setPreviousItem(int Index, PlayoutItemPtr NewItem);
  static constexpr int kItemSlots = 50;
  // The items of the slots without taking a share of them, for readers that hold the service
  // while they read (a rendering reads hundreds of slots a page): null for an empty slot or an
  // index out of range.
  const PlayoutItem* currentItemAt() const { return currentItem_.get(); }
  const PlayoutItem* nextItemAt(int Index) const {
    return (Index >= 1 && Index <= kItemSlots) ? nextItems_[size_t(Index)].get() : nullptr;
  }
  const PlayoutItem* previousItemAt(int Index) const {
    return (Index >= 1 && Index <= kItemSlots) ? previousItems_[size_t(Index)].get() : nullptr;
  }

  // ---- Manual social posts ----
  // Renders the message and starts the posting program(s) that the reference names ("twit",
  // "face", anywhere, without regard to case). True when the message was accepted.
  bool SocialPost(QString SocialReference, QString SocialMessage);

  // ---- Output lists (numbers are 1-based positions; add returns the new output's number) ----
  int AddFileFTPOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::FileFTP, std::move(NewOutput)); }
  void RemoveWebOutput(int WebOutputNumber) { removeOutput(outputtype::FileFTP, WebOutputNumber); }
  iKIVOutputPtr FileFTPOutput(int WebOutputNumber) const { return outputAt(outputtype::FileFTP, WebOutputNumber); }
  void setFileFTPOutput(int WebOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::FileFTP, WebOutputNumber, std::move(o));
  }

  int AddEncoderOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::Encoder, std::move(NewOutput)); }
  void RemoveEncoderOutput(int EncoderOutputNumber) { removeOutput(outputtype::Encoder, EncoderOutputNumber); }
  iKIVOutputPtr EncoderOutput(int EncoderOutputNumber) const {
    return outputAt(outputtype::Encoder, EncoderOutputNumber);
  }
  void setEncoderOutput(int EncoderOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::Encoder, EncoderOutputNumber, std::move(o));
  }

  int AddKIVRelayOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::KIVRelay, std::move(NewOutput)); }
  void RemoveKIVRelayOutput(int KIVRelayOutputNumber) { removeOutput(outputtype::KIVRelay, KIVRelayOutputNumber); }
  iKIVOutputPtr KIVRelayOutput(int KIVRelayOutputNumber) const {
    return outputAt(outputtype::KIVRelay, KIVRelayOutputNumber);
  }
  void setKIVRelayOutput(int KIVRelayOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::KIVRelay, KIVRelayOutputNumber, std::move(o));
  }

  int AddTwitterOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::Twitter, std::move(NewOutput)); }
  void RemoveTwitterOutput(int TwitterOutputNumber) { removeOutput(outputtype::Twitter, TwitterOutputNumber); }
  iKIVOutputPtr TwitterOutput(int TwitterOutputNumber) const {
    return outputAt(outputtype::Twitter, TwitterOutputNumber);
  }
  void setTwitterOutput(int TwitterOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::Twitter, TwitterOutputNumber, std::move(o));
  }

  int AddFacebookOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::Facebook, std::move(NewOutput)); }
  void RemoveFacebookOutput(int FacebookOutputNumber) { removeOutput(outputtype::Facebook, FacebookOutputNumber); }
  iKIVOutputPtr FacebookOutput(int FacebookOutputNumber) const {
    return outputAt(outputtype::Facebook, FacebookOutputNumber);
  }
  void setFacebookOutput(int FacebookOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::Facebook, FacebookOutputNumber, std::move(o));
  }

  int AddHTTPOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::HTTP, std::move(NewOutput)); }
  void RemoveHTTPOutput(int HTTPOutputNumber) { removeOutput(outputtype::HTTP, HTTPOutputNumber); }
  iKIVOutputPtr HTTPOutput(int HTTPOutputNumber) const { return outputAt(outputtype::HTTP, HTTPOutputNumber); }
  void setHTTPOutput(int HTTPOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::HTTP, HTTPOutputNumber, std::move(o));
  }

  int AddCustomOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::Custom, std::move(NewOutput)); }
  void RemoveCustomOutput(int CustomOutputNumber) { removeOutput(outputtype::Custom, CustomOutputNumber); }
  iKIVOutputPtr CustomOutput(int CustomOutputNumber) const { return outputAt(outputtype::Custom, CustomOutputNumber); }
  void setCustomOutput(int CustomOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::Custom, CustomOutputNumber, std::move(o));
  }

  int AddSerialOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::Serial, std::move(NewOutput)); }
  void RemoveSerialOutput(int SerialOutputNumber) { removeOutput(outputtype::Serial, SerialOutputNumber); }
  iKIVOutputPtr SerialOutput(int SerialOutputNumber) const { return outputAt(outputtype::Serial, SerialOutputNumber); }
  void setSerialOutput(int SerialOutputNumber, iKIVOutputPtr o) {
    replaceOutput(outputtype::Serial, SerialOutputNumber, std::move(o));
  }

  int AddDABOutput(iKIVOutputPtr NewOutput) { return addOutput(outputtype::DAB, std::move(NewOutput)); }
  void RemoveDABOutput(int DABOutputNumber) { removeOutput(outputtype::DAB, DABOutputNumber); }
  iKIVOutputPtr DABOutput(int DABOutputNumber) const { return outputAt(outputtype::DAB, DABOutputNumber); }
  // Stops a running DAB output (Status not 0) once more before it is replaced.
  void setDABOutput(int DABOutputNumber, iKIVOutputPtr o);

  // The type's update interval in seconds (0: no periodic update); types 1 to 17.
  qint32 OutputUpdateInterval(qint32 outputType) const;
  void setOutputUpdateInterval(qint32 outputType, qint32 vNewValue);
  // The count of the kind's list; 0 for a number that names no kind.
  qint32 OutputCount(qint32 outputType) const;
  qint32 TotalNumberOutputs() const;
  // Finds the list and number of an output that reports its state: DAB, streaming-server and HTTP
  // outputs in their own lists, any output that is the base of a custom output as that custom
  // output (type 3). Out arguments are left as they were when it is not found.
  bool GetOutputIndex(const iKIVOutput* KIVOutput, qint32& RetOutputType, int& RetOutputIndex) const;

  // When the type's last update ended (null before its first update in this object).
  QDateTime OutputTypeLastUpdate(qint32 outputType) const;

  // ---- Controller notices and travel flag ----
  void ControllerConnected();
  void ControllerDisconnected();
  void TravelActivateFlag();
  void TravelClearFlagPending();
  void TravelClearFlag();

  // ---- Service-level template elements ----
  // The value of a "<KIV_SPECIAL_" + name + ">" element: presenter, show, last social post,
  // service name, update number, or the date and time in the date-time format notation.
  // `ResolveCodesIntoHuman` has no effect.
  QString GetSpecialElementByName(const QString& ElementName, bool ResolveCodesIntoHuman = true) const;

  // ---- Template seams ----
  // SocialPost renders its message with RenderFormatText (the service, no own template, a new extra
  // files list, plain values) and then ExpandTemplateFiles. The template library installs both at
  // start-up; until then each one hands the text back unchanged. Each setter returns the one
  // installed before.
  using TextRenderer = std::function<QString(const QString& text, cKIVService& service)>;
  static TextRenderer setRenderFormatText(TextRenderer renderer);
  static TextRenderer setExpandTemplateFiles(TextRenderer expander);

 signals:
  void ServiceOpened();
  void ServiceClosed();
  void OutputUpdateStarting(qint32 outputType, int OutputNumber);
  void OutputUpdateUpdating(qint32 outputType, int OutputNumber);
  void OutputUpdateUpdated(qint32 outputType, int OutputNumber);
  void OutputUpdateFinished(qint32 outputType, int OutputNumber);
  void UpdateStarted();
  void UpdateFinished();
  // The work in progress and the work remembered meanwhile have ended (WorkInProgress is false).
  void WorkFinished();

 protected:
  // Stops and removes every output, sets the service number to 0 and raises ServiceClosed. Work in
  // progress stops after the output type it is on; remembered work is dropped.
  void ClearService();
  // The loader sets the number when it opens a service.
  void setServiceNumber(qint16 number) { serviceNumber_ = number; }

 private:
  enum class Work { Update, NearEnd, TravelActivate, TravelClear };
  struct Request {
    Work kind;
    qint32 mode = 0;
  };
  enum class Outcome { Done, Closed, Destroyed };

  int addOutput(int type, iKIVOutputPtr output);
  void removeOutput(int type, int number);
  iKIVOutputPtr outputAt(int type, int number) const;
  void replaceOutput(int type, int number, iKIVOutputPtr output);
  std::vector<iKIVOutputPtr>* listOf(int type);
  const std::vector<iKIVOutputPtr>* listOf(int type) const;
  // The operations by type number (service/ServiceOutputs.h) work on the lists directly.
  friend iKIVOutputPtr serviceOutput(const cKIVService& service, int outputType, int outputNumber);
  friend int addServiceOutput(cKIVService& service, int outputType, iKIVOutputPtr output);
  friend bool replaceServiceOutput(cKIVService& service, int outputType, int outputNumber, iKIVOutputPtr output);
  friend bool removeServiceOutput(cKIVService& service, int outputType, int outputNumber);

  void request(Request work);
  void perform(const Request& work);
  void doUpdateOutputs(qint32 mode);
  Outcome UpdateOutputType(qint32 outputType, qint32 mode);
  void doCurrentItemNearEnd();
  void doTravelSend(bool activate);
  template <class Middle>
  Outcome runPasses(int type, const QString& tracePrefix, qint32 mode, const char* middleName, Middle middle);
  void notifyDabOutputs(bool connected);

  // Calls one member of an output; an exception that escapes it is reported silently.
  template <class F>
  void callOutput(const char* member, int type, int number, F&& call);

  struct Storage;  // the registry loader and writer (KIVServiceStorage.cpp)
  friend struct Storage;
  QStringList loadProblems_;  // what the last load could not read, one text per output

  qint16 serviceNumber_ = 0;
  PlayoutItemPtr currentItem_;
  PlayoutItemPtr comingSoonItem_;
  std::array<PlayoutItemPtr, kItemSlots + 1> nextItems_;      // [1..50]
  std::array<PlayoutItemPtr, kItemSlots + 1> previousItems_;  // [1..50]

  std::array<std::vector<iKIVOutputPtr>, kNumberOutputTypes + 1> lists_;  // by type number
  std::array<qint32, kNumberOutputTypes + 1> updateIntervals_{};
  std::array<qint64, kNumberOutputTypes + 1> lastUpdateMs_{};
  std::array<bool, kNumberOutputTypes + 1> everUpdated_{};

  bool busy_ = false;             // an update, near-end or travel send is running
  std::vector<Request> pending_;  // work asked for while busy
  quint64 closeCount_ = 0;        // bumped by ClearService: running work stops after its type
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed
};

}  // namespace kestrune
