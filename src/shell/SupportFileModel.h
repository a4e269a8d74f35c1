#pragma once
// The support-file window's behaviour: what goes into the support file, the checks before it is
// made, the busy state with its status panel and Stop, the upload offer and what each upload
// result leads to. The window (frmSupportFile) forwards the user's actions here and shows
// controls().
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>

#include "shell/SupportFileView.h"
#include "supportfile/SupportFileEvents.h"
#include "supportfile/SupportFileGenerator.h"

namespace kestrune {

class CartStore;
class PlayoutGeneralInterface;

// The controls' texts, ticks and enabled states.
struct SupportFileControls {
  QString supportId;
  bool supportIdEnabled = true;
  QString reason;
  bool reasonEnabled = true;
  bool informationFrameEnabled = true;
  bool reasonFrameEnabled = true;

  bool logFiles = true;
  QDate startDate;
  QDate endDate;
  bool datePickersEnabled = true;
  bool dateLabelsEnabled = true;
  bool soundrack = true;
  bool soundrackEnabled = true;
  bool sendDirectory = false;
  bool sendDirectoryEnabled = false;

  bool sendCart = false;
  bool sendCartEnabled = true;
  QStringList carts;  // "number-title"
  int selectedCart = -1;
  bool cartListEnabled = false;  // the list has the window colour while enabled, else the button face
  bool addCartEnabled = false;
  bool removeCartEnabled = false;

  bool sendLog = false;  // the station database row: always unticked and disabled
  bool sendLogEnabled = false;
  bool stationDatabaseEnabled = false;

  bool makeFileEnabled = true;
  bool editPersonEnabled = true;

  bool statusVisible = false;  // the busy panel
  QString statusText;
  int progress = 0;
  bool stopEnabled = true;
};

class SupportFileModel : public SupportFileEvents {
 public:
  static QString reasonPlaceholder();  // "<Enter the reason you are sending this file to Kestrune>"

  // Loads the window's state (the dates from today). The program-wide playout objects are used
  // unless others are given; `generator` (none: a new one) is owned by the model.
  explicit SupportFileModel(iSupportFileView& view, std::unique_ptr<SupportFileGenerator> generator = nullptr,
                            PlayoutGeneralInterface* general = nullptr, CartStore* store = nullptr);
  ~SupportFileModel() override;

  const SupportFileControls& controls() const { return c_; }
  bool busy() const { return busy_; }
  bool stopRequested() const { return stopRequest_; }
  SupportFileGenerator& generator() { return *generator_; }

  // What the user typed or ticked.
  void setSupportId(const QString& text) { c_.supportId = text; }
  void setReason(const QString& text) { c_.reason = text; }
  void setStartDate(const QDate& date) { c_.startDate = date; }
  void setEndDate(const QDate& date) { c_.endDate = date; }
  void setSoundrack(bool ticked) { c_.soundrack = ticked; }
  void chkLogFiles_Click(bool ticked);
  void chkSendCart_Click(bool ticked);
  void listCarts_Click(int index);

  void cmdAddCart_Click();
  void cmdRemoveCart_Click();
  void cmdMakeFile_Click();
  void cmdEditPerson_Click();
  void cmdStop_Click();
  // The user closes the window (close box, Esc): false, after saying why, while busy.
  bool Form_QueryUnload();

  void ShowStatusPanel(const QString& text);
  void HideStatusPanel();
  void OfferSupportFileUpload();

  // The generator's events.
  void CreateStarted() override;
  void CreateProgress(float percentage, bool& cancel) override;
  void CreateFinished(const QString& fileName) override;
  void CreateFailed(qint32 code, const QString& description) override;
  void UploadStarted() override;
  void UploadProgress(float percentage, bool& cancel) override;
  void UploadFinished() override;
  void UploadFailed(qint32 code, const QString& description) override;
  void Warning(qint32 code, bool& cancel) override;
  void Saved(const QString& fileName) override;
  void SaveFailed(const QString& fileName, const QString& description) override;

 private:
  class CartArchives;
  void applyLogFiles();
  void applySendCart();
  void applyRemoveRule();
  void setWorking(bool working);
  void restore();
  void gatherFiles();
  bool exportCarts(CartArchives& archives);
  bool editContactDetails();
  int message(const QString& text, int style);
  void setProgress(float percentage);

  iSupportFileView& view_;
  std::unique_ptr<SupportFileGenerator> generator_;
  PlayoutGeneralInterface* general_;
  CartStore* store_;
  SupportFileControls c_;
  bool busy_ = false;
  bool stopRequest_ = false;
};

}  // namespace kestrune
