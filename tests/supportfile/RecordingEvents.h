#pragma once
// The generator's events as a list of lines ("CreateFailed <description>"), with answers for
// the events that may cancel.
#include <QString>
#include <QStringList>
#include <functional>

#include "supportfile/SupportFileEvents.h"

namespace kestrune::test {

struct RecordingEvents : SupportFileEvents {
  QStringList lines;
  QList<float> createProgress;
  int uploadProgressCount = 0;
  QList<float> uploadPercentages;
  bool cancelCreateAt = false;  // cancel at the first creation progress event
  std::function<bool()> cancelUpload = [] { return false; };
  bool cancelWarning = false;

  void CreateStarted() override { lines << QStringLiteral("CreateStarted"); }
  void CreateProgress(float percentage, bool& cancel) override {
    createProgress << percentage;
    cancel = cancelCreateAt;
  }
  void CreateFinished(const QString&) override { lines << QStringLiteral("CreateFinished"); }
  void CreateFailed(qint32, const QString& description) override {
    lines << QStringLiteral("CreateFailed ") + description;
  }
  void UploadStarted() override { lines << QStringLiteral("UploadStarted"); }
  void UploadProgress(float percentage, bool& cancel) override {
    ++uploadProgressCount;
    uploadPercentages << percentage;
    cancel = cancelUpload();
  }
  void UploadFinished() override { lines << QStringLiteral("UploadFinished"); }
  void UploadFailed(qint32, const QString& description) override {
    lines << QStringLiteral("UploadFailed ") + description;
  }
  void Warning(qint32 code, bool& cancel) override {
    lines << QStringLiteral("Warning %1").arg(quint32(code), 8, 16, QLatin1Char('0'));
    cancel = cancelWarning;
  }
  void Saved(const QString& fileName) override { lines << QStringLiteral("Saved ") + fileName; }
  void SaveFailed(const QString& fileName, const QString&) override {
    lines << QStringLiteral("SaveFailed ") + fileName;
  }
};

}  // namespace kestrune::test
