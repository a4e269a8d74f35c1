// The questions a custom output asks when it is added: the values its definition leaves open.
#include "common/GeneralTools.h"
#include "common/GoodInputBoxModel.h"
#include "common/TextTools.h"
#include "outputs/custom/CustomPlaceholders.h"
#include "outputs/custom/cCustomOutput.h"
#include "outputs/http/cHTTPOutput.h"
#include "outputs/ipserial/cIPSerialOutput.h"
#include "platform/UserInterface.h"
#include "service/OutputKinds.h"

namespace kestrune {

namespace {

namespace ph = customplaceholders;

const QString kBare = QStringLiteral("<ASK>");

// One question in a modeless input box without an owner, so that the program's events go on being
// handled.
ph::Ask asker(const QString& title, bool masked = false) {
  return [title, masked](const QString& prompt, const QString& suggested) -> std::optional<QString> {
    InputRequest request;
    request.prompt = prompt.trimmed();
    request.title = title.trimmed();
    request.suggested = suggested;
    if (masked) request.passwordChar = QLatin1Char('*');
    request.modal = false;
    request.mode = inputmode::Text;
    const InputAnswer answer = UserInterface::current().input(request);
    if (answer.cancelled || answer.text.isEmpty()) return std::nullopt;
    return answer.text;
  };
}

// The host part of a typed web address: without a leading "http://" (or "https://", which would
// otherwise leave "https:" as the server's name) and any path.
QString hostOf(const QString& typed) {
  QString host = typed;
  for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")})
    if (host.startsWith(scheme, Qt::CaseInsensitive)) host.remove(0, scheme.size());
  const qsizetype slash = host.indexOf(QLatin1Char('/'));
  if (slash >= 0) host.truncate(slash);
  return host;
}

}  // namespace

bool cCustomOutput::AskForVariables() {
  const QString title = QStringLiteral("Add ") + outputName_ + QStringLiteral(" Output");
  if (http_ && actualOutputType_ == outputtype::HTTP) return askHttpQuestions(title);
  if (serial_ && actualOutputType_ == outputtype::Serial) return askSerialQuestions(title);
  return false;
}

bool cCustomOutput::askHttpQuestions(const QString& title) {
  cHTTPOutput& h = *http_;
  bool result = false;
  if (h.ServerName.contains(kBare, Qt::CaseInsensitive)) {
    const std::optional<QString> typed =
        asker(title)(QStringLiteral("What is the address for the Website?\n\ne.g. www.example.com"), QString());
    if (!typed) return result;
    const QString host = hostOf(*typed);
    if (host.isEmpty()) return result;
    h.ServerName = TextTools::ReplaceText(h.ServerName, kBare, host, true);
    result = true;
  }
  // Each setting is written back only once all of its questions are answered.
  struct Setting {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
    bool masked;
  };
  const Setting settings[] = {
      {[&] { return h.SimpleTextFormat(); }, [&](const QString& v) { h.setSimpleTextFormat(v); }, false},
      {[&] { return h.AppendCharsFormat; }, [&](const QString& v) { h.AppendCharsFormat = v; }, false},
      {[&] { return h.URL; }, [&](const QString& v) { h.URL = v; }, false},
      {[&] { return h.UserName; }, [&](const QString& v) { h.UserName = v; }, false},
      {[&] { return h.Password; }, [&](const QString& v) { h.Password = v; }, true},
  };
  for (const Setting& setting : settings) {
    QString text = setting.get();
    if (!ph::FillNamed(text, asker(title, setting.masked), result)) return result;
    setting.set(text);
  }
  return result;
}

bool cCustomOutput::askSerialQuestions(const QString& title) {
  cIPSerialOutput& s = *serial_;
  const ph::Ask ask = asker(title);
  std::optional<QString> lastAnswer;
  QString address = s.SerialAddress;
  qsizetype from = 0;
  while (const std::optional<ph::Placeholder> p = ph::next(address, from, true)) {
    const std::optional<QString> answer =
        ask(QStringLiteral("What is the address and Port to connect to?\n\ne.g. 12.34.56.78:8000"), p->name);
    if (!answer) return false;
    if (!p->name.isEmpty())
      address = TextTools::ReplaceText(address, QStringLiteral("<ASK_") + p->name + QLatin1Char('>'), *answer, true);
    address = TextTools::ReplaceText(address, kBare, *answer, true);
    s.SerialAddress = address;
    lastAnswer = answer;
    from = p->at + answer->size();
  }
  if (lastAnswer) {
    // A number of one or two digits is a COM port; anything else a host, which needs its port.
    if (lastAnswer->size() > 2 || GeneralTools::Val(*lastAnswer) <= 0) {
      s.SerialMode = 1;
      if (!lastAnswer->contains(QLatin1Char(':'))) {
        messageBox(QStringLiteral("You must add a 'Port' to the end of your Address - for example '") + *lastAnswer +
                       QStringLiteral(":8000'"),
                   mb::OkOnly | mb::Exclamation);
        return false;
      }
    } else {
      s.SerialMode = 0;
    }
  }
  bool result = true;
  // The template keeps each answer as it comes.
  QString text = s.SimpleTextFormat();
  ph::FillNamed(text, ask, result);
  s.setSimpleTextFormat(text);
  return result;
}

}  // namespace kestrune
