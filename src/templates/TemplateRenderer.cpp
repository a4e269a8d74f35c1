#include "templates/TemplateRenderer.h"

#include "common/FileSystemTools.h"
#include "platform/Paths.h"
#include "playout/PlayoutGeneralInterface.h"
#include "service/cKIVService.h"
#include "templates/TemplateCache.h"
#include "templates/TemplateProgram.h"
#include "templates/TemplateTag.h"
#include "templates/TemplateText.h"

namespace kestrune {

namespace {

// A social text compiled once: its literal runs and the "<name>" references to template files
// between them. The files themselves are read at every expansion, since they may change.
struct TemplateFileParts {
  struct Part {
    qsizetype offset = 0;  // a literal run of text ...
    qsizetype length = 0;
    QString name;  // ... or, when not empty, a template file
  };
  QString text;  // without a leading "####"
  std::vector<Part> parts;

  static std::shared_ptr<const TemplateFileParts> compile(const QString& source) {
    using templatetext::mid1;
    using templatetext::pos1;
    auto c = std::make_shared<TemplateFileParts>();
    c->text = keptText(source.startsWith(QLatin1String("####")) ? source.mid(4) : source);
    const QString& t = c->text;
    qsizetype copied = 0;  // 0-based: the text before this has its parts
    qsizetype p = pos1(t, 1, QLatin1Char('<'));
    while (p != 0) {
      const qsizetype e = pos1(t, p + 1, QLatin1Char('>'));
      const QStringView name = e ? mid1(t, p + 1, e - p - 1) : QStringView();
      if (!name.isEmpty() && e >= 1) {
        c->parts.push_back(Part{copied, p - 1 - copied, {}});
        c->parts.push_back(Part{0, 0, name.toString()});
        copied = e;
        // What a file puts in place of the name is not searched again.
        p = pos1(t, e + 1, QLatin1Char('<'));
      } else {
        p = pos1(t, p + 1, QLatin1Char('<'));
      }
    }
    c->parts.push_back(Part{copied, t.size() - copied, {}});
    return c;
  }
};

}  // namespace

void AddUniqueToList(QStringList& list, const QString& text, bool compareWholeText) {
  if (list.isEmpty()) {
    list << text;
    return;
  }
  const QString key = compareWholeText ? text.toLower() : FileSystemTools::FileNameOf(text).toLower();
  for (const QString& entry : list) {
    const QString e = compareWholeText ? entry.toLower() : FileSystemTools::FileNameOf(entry).toLower();
    if (e == key) return;
  }
  list << text;
}

QString GetTagValue(const QString& tagText, cKIVService& service, const QString& ownTemplate, bool collectFiles,
                    QStringList& extraFiles, int mode) {
  ItemSlots itemSlots;
  const TemplateTag tag = compileTag(tagText, itemSlots);
  RenderContext context(service, ownTemplate, &extraFiles, mode, itemSlots);
  QString value;
  {
    TextWriter out(value);
    appendTagValue(tag, context, out, collectFiles);
  }
  return value;
}

QString RenderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate,
                         QStringList& extraFiles, int mode) {
  QString text;
  {
    TextWriter out(text);
    renderTemplateInto(out, templateText, service, ownTemplate, &extraFiles, mode);
  }
  return text;
}

QString RenderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate, int mode) {
  QString text;
  {
    TextWriter out(text);
    renderTemplateInto(out, templateText, service, ownTemplate, nullptr, mode);
  }
  return text;
}

bool IsPlainTemplateFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'));
}

QString ReadTemplateFile(const QString& name) {
  // Only a plain file name inside the template folder: a text from outside (an item title from
  // the controller) must not be able to read other files.
  const PlayoutGeneralInterface* general = PlayoutGeneralInterface::current();
  if (!general || !IsPlainTemplateFileName(name)) return {};
  const QString folder = general->fileLocation(PlayoutGeneralInterface::kTemplateFolder);
  if (folder.isEmpty()) return {};
  // Found without regard to case, as the Windows program found its template files.
  const QString file = findFileNoCase(folder, name);
  return file.isEmpty() ? QString() : FileSystemTools::ReadTextFile(file);
}

QString ExpandTemplateFiles(const QString& text, cKIVService& service) {
  thread_local CompiledTextCache<TemplateFileParts> cache(16, qsizetype(1) << 18);
  const auto compiled = cache.get(text, 0, [](const QString& t) { return TemplateFileParts::compile(t); });
  QString expanded;
  {
    TextWriter out(expanded);
    for (const TemplateFileParts::Part& part : compiled->parts) {
      if (part.name.isEmpty()) {
        out.append(QStringView(compiled->text).mid(part.offset, part.length));
        continue;
      }
      // A missing or empty file takes its name out of the text.
      const QString content = ReadTemplateFile(part.name);
      renderTemplateInto(out, content, service, QString(), nullptr, rendermode::Plain);
    }
  }
  return expanded;
}

QString UpgradeLegacyTags(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("_ITEMNAME>"), QLatin1String("_ITEMTITLE>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTISTS>"), QLatin1String("_ARTISTNAMES>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST1NAME>"), QLatin1String("_ARTISTNAME_1>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST2NAME>"), QLatin1String("_ARTISTNAME_2>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST3NAME>"), QLatin1String("_ARTISTNAME_3>"), Qt::CaseInsensitive);
  return t;
}

void InstallServiceRenderers() {
  cKIVService::setRenderFormatText([](const QString& text, cKIVService& service) {
    return RenderFormatText(text, service, QString(), rendermode::Plain);
  });
  cKIVService::setExpandTemplateFiles(
      [](const QString& text, cKIVService& service) { return ExpandTemplateFiles(text, service); });
}

}  // namespace kestrune
