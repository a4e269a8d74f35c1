#pragma once
// The support-file generator: gathers registry keys and files into one zip archive (the support
// file), saves it where the user chooses and uploads it to the destination the installation
// names (SupportSettings). docs/support-file.md describes the archive and the destinations.
//
// Use: set the texts, ClearFiles, ClearRegistryKeys, AddRegistryKey and AddFile, then Generate;
// then SaveLocally or Upload as often as wanted; Finish removes the archive again. The archive is
// made in a private temporary folder (mode 0700) that only this object writes to.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/Registry.h"
#include "supportfile/ContactPerson.h"

class QTemporaryDir;
class QWidget;

namespace kestrune {

class SupportFileEvents;

class SupportFileGenerator {
 public:
  // Generate's results.
  static constexpr int kGenerated = 0;
  static constexpr int kContactDetailsMissing = 1;  // the contact needs a name and an e-mail address
  static constexpr int kGenerateFailed = 2;         // CreateFailed told why
  static constexpr int kGenerateStopped = 3;        // a CreateProgress handler cancelled
  // Upload's results.
  static constexpr int kUploaded = 0;
  static constexpr int kNoConnection = 1;         // the destination could not be reached
  static constexpr int kUploadFailed = 2;         // UploadFailed told why
  static constexpr int kUploadCancelled = 5;      // a Warning or UploadProgress handler cancelled
  static constexpr int kNoDestination = 6;        // no usable upload address is set
  static constexpr int kInvalidEmailAddress = 9;  // the contact's e-mail address is not valid
  // Codes a support service may answer with; no destination of this program gives them.
  static constexpr int kEmailAddressBlocked = 13;
  static constexpr int kCustomerBlocked = 14;
  // Warning code before uploading a file larger than kLargeFileSize.
  static constexpr qint32 kLargeFileWarning = qint32(0x80040001);
  static constexpr qint64 kLargeFileSize = 10 * 1024 * 1024;

  SupportFileGenerator();
  virtual ~SupportFileGenerator();
  SupportFileGenerator(const SupportFileGenerator&) = delete;
  SupportFileGenerator& operator=(const SupportFileGenerator&) = delete;

  // Where the events go (not owned; none: nobody hears them) and the window that owns the
  // dialogs (the file chooser, the contact dialog).
  void setEvents(SupportFileEvents* events) { events_ = events; }
  void setOwner(QWidget* owner) { owner_ = owner; }

  QString CfgFileSection = QStringLiteral("Support");  // the section of the archive's Support.ini
  QString LineSeparator = QStringLiteral("\r\n");      // ends the lines of the texts in the archive
  QString SupportReference;
  QString Title;
  QString Reason;

  void ClearFiles() { files_.clear(); }
  void ClearRegistryKeys() { registryKeys_.clear(); }
  void AddRegistryKey(RegRoot hive, const QString& keyPath);
  void AddFile(const QString& fileName);
  const QStringList& files() const { return files_; }

  // Makes the archive. With `requireContactDetails` an incomplete contact gives
  // kContactDetailsMissing before anything is made.
  virtual int Generate(bool requireContactDetails);
  // Asks where to save the archive and copies it there (Saved or SaveFailed); a cancelled choice
  // does nothing.
  virtual void SaveLocally();
  // Uploads the archive to `source` (an UploadSource). `reply` receives the destination's answer.
  virtual int Upload(const QString& source, const QString& customerId, const QString& customerName, QString& reply);
  // Removes the archive and its folder.
  virtual void Finish();

  // The installation's upload address ("" when none is set).
  virtual QString UploadSource() const;
  ContactPerson& ContactDetails() { return contact_; }

  // The archive made by the last Generate ("" when there is none).
  QString GeneratedFile() const { return generated_; }
  // The name the archive is saved and uploaded under.
  QString archiveName() const;

 protected:
  SupportFileEvents* events() const { return events_; }
  QWidget* owner() const { return owner_; }

 private:
  struct RegistryKey {
    RegRoot hive;
    QString path;
  };
  QByteArray supportIni(const QStringList& entries, const QStringList& sources, const QStringList& missing) const;
  QByteArray lines(const QString& text) const;
  int uploadFtp(const QString& source, QString& reply);
  int uploadHttp(const QString& source, const QString& customerId, const QString& customerName, QString& reply);
  QByteArray multipartBody(const QByteArray& boundary, const QString& customerId, const QString& customerName,
                           const QByteArray& archive) const;

  SupportFileEvents* events_ = nullptr;
  QWidget* owner_ = nullptr;
  QStringList files_;
  std::vector<RegistryKey> registryKeys_;
  ContactPerson contact_;
  std::unique_ptr<QTemporaryDir> folder_;
  QString generated_;
};

}  // namespace kestrune
