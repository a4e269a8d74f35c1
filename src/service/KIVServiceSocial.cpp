// Manual social posts of cKIVService: the message is rendered for the service and handed to the
// maker's posting programs, which run as separate processes below the Common Files folder.
#include <QFileInfo>
#include <QProcess>

#include "common/TextTools.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "service/ServiceInternals.h"
#include "service/cKIVService.h"

namespace kestrune {

using serviceinternal::trace;

const QString cKIVService::kTwitterAuthReferenceValue = QStringLiteral("ServiceTwitterAppAuthRef");
const QString cKIVService::kFacebookAuthReferenceValue = QStringLiteral("ServiceFacebookAppAuthRef");

namespace {

constexpr int kCommonProgramFiles = 43;

cKIVService::TextRenderer& renderFormatTextHook() {
  static cKIVService::TextRenderer hook;
  return hook;
}

cKIVService::TextRenderer& expandTemplateFilesHook() {
  static cKIVService::TextRenderer hook;
  return hook;
}

// The authorisation reference of a posting program: a setting, with the built-in one as its
// default. It is a secret of the posting programs and never goes to the debug log.
QString authReference(const QString& valueName, const QString& builtIn) {
  const std::optional<RegValue> v =
      Registry::instance().value(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kestrune"), valueName);
  if (v && v->type == RegValue::Type::String) return v->text;
  return builtIn;
}

}  // namespace

void cKIVService::setRenderFormatText(TextRenderer renderer) { renderFormatTextHook() = std::move(renderer); }

void cKIVService::setExpandTemplateFiles(TextRenderer expander) { expandTemplateFilesHook() = std::move(expander); }

bool cKIVService::startPostingProgram(const QString& folder, const QString& program, const QStringList& arguments) {
  trace(10, QStringLiteral("Starting posting program '") + program + QLatin1Char('\''));
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(folder);
  // The process is not waited for; it posts on its own.
  if (process.startDetached()) return true;
  const QString why = QFileInfo::exists(program) ? process.errorString() : QStringLiteral("the program is missing");
  trace(5, QStringLiteral("Could not start posting program '") + program + QStringLiteral("': ") + why);
  ReportError(QStringLiteral("starting the posting program '") + program + QLatin1Char('\''), 1, true, why);
  return false;
}

bool cKIVService::SocialPost(QString SocialReference, QString SocialMessage) {
  if (SocialReference.isEmpty()) return false;

  if (const TextRenderer& render = renderFormatTextHook()) SocialMessage = render(SocialMessage, *this);
  if (const TextRenderer& expand = expandTemplateFilesHook()) SocialMessage = expand(SocialMessage, *this);
  // Only blanks make a message empty: a post of tabs or line breaks is the user's to make.
  if (TextTools::TrimBlanks(SocialMessage).isEmpty()) return false;

  LastSocialReference = SocialReference;
  LastSocialPost = SocialMessage;

  const QString commonFiles = specialFolder(kCommonProgramFiles);
  const QString number = QString::number(serviceNumber_);
  // One argument per switch: every value reaches the program whole, whatever it holds.
  auto message = QStringLiteral("/Message=") + SocialMessage;

  if (SocialReference.contains(QLatin1String("twit"), Qt::CaseInsensitive)) {
    const QString folder = joinPath({commonFiles, QStringLiteral("Kestrune Shared"), QStringLiteral("Chirper")});
    const QStringList arguments = {
        QStringLiteral("/Post"),
        QStringLiteral("/AppAuthRef=") +
            authReference(kTwitterAuthReferenceValue, QStringLiteral("HHZs9Kkvlzz-Yiafxri")) + number,
        message, QStringLiteral("/PostImmediately"), QStringLiteral("/Silent")};
    startPostingProgram(folder, joinPath(folder, QStringLiteral("KestruneChirper")), arguments);
  }

  if (SocialReference.contains(QLatin1String("face"), Qt::CaseInsensitive)) {
    const QString folder =
        joinPath({commonFiles, QStringLiteral("Kestrune Shared"), QStringLiteral("Facebook Bulletin")});
    QStringList arguments = {QStringLiteral("/Post"),
                             QStringLiteral("/AppAuthRef=") +
                                 authReference(kFacebookAuthReferenceValue, QStringLiteral("BKZu0BqfgraDZ-Imaxfas")) +
                                 number};
    if (!FacebookPageID.isEmpty()) arguments << QStringLiteral("/Page=") + FacebookPageID;
    arguments << message << QStringLiteral("/PostImmediately") << QStringLiteral("/Silent");
    startPostingProgram(folder, joinPath(folder, QStringLiteral("KestruneBulletin")), arguments);
  }
  return true;
}

}  // namespace kestrune
