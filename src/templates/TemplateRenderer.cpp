/*
 * Turns tags, whole templates and texts that name template files into finished text. A single tag
 * is compiled and read on the spot, while templates go through renderTemplateInto and its cache of
 * compiled programs; both append to a string through a TextWriter. File expansion reads each named
 * file from the template folder and renders it with that same call. InstallServiceRenderers hands
 * two of these functions to cKIVService, which can then call them without a direct reference.
 */
#include "templates/TemplateRenderer.h"

#include "common/FileSystemTools.h"
#include "platform/Paths.h"
#include "playout/PlayoutGeneralInterface.h"
#include "service/cKIVService.h"
#include "templates/TemplateProgram.h"
#include "templates/TemplateTag.h"
#include "templates/TemplateText.h"

namespace kestrune {

void AddUniqueToList(QStringList& list, const QString& text, bool compareWholeText) {
  if (list.isEmpty()) {
    list << text;
    return;
  }
  // Without compareWholeText only the file names count, in lower case: "a/Pic.jpg" and "b/pic.JPG"
  // are the same entry, and the one already listed stays.
  const QString key = compareWholeText ? text.toLower() : FileSystemTools::FileNameOf(text).toLower();
  for (const QString& entry : list) {
    const QString e = compareWholeText ? entry.toLower() : FileSystemTools::FileNameOf(entry).toLower();
    if (e == key) return;
  }
  list << text;
}

QString GetTagValue(const QString& tagText, cKIVService& service, const QString& ownTemplate, bool collectFiles,
                    QStringList& extraFiles, int mode) {
  // compileTag must fill the slots before the context is built from them, as the compiled tag and
  // the context have to agree on them.
  ItemSlots itemSlots;
  const TemplateTag tag = compileTag(tagText, itemSlots);
  RenderContext context(service, ownTemplate, &extraFiles, mode, itemSlots);
  QString value;
  {
    // The inner block ends the writer, which works on `value`, before the return hands that string
    // over.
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

// Passes no list, so the pictures that tags show are not collected.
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
  // The name is checked before any path is formed; a refused name gives the same empty text as a
  // missing file.
  if (!general || !IsPlainTemplateFileName(name)) return {};
  const QString folder = general->fileLocation(PlayoutGeneralInterface::kTemplateFolder);
  if (folder.isEmpty()) return {};
  // Found without regard to case, as the Windows program found its template files.
  const QString file = findFileNoCase(folder, name);
  return file.isEmpty() ? QString() : FileSystemTools::ReadTextFile(file);
}

QString ExpandTemplateFiles(const QString& text, cKIVService& service) {
  using templatetext::mid1;
  using templatetext::pos1;
  // The files are read at every expansion, since they may change.
  const QStringView t = text.startsWith(QLatin1String("####")) ? QStringView(text).mid(4) : QStringView(text);
  QString expanded;
  {
    TextWriter out(expanded);
    qsizetype copied = 0;  // 0-based: the text before this is in `out`
    qsizetype p = pos1(t, 1, QLatin1Char('<'));
    while (p != 0) {
      // Positions from pos1 are 1-based and 0 means not found, while t.mid counts from 0. In
      // "a<b.txt>c", p is 2 and e is 8: the name is the 5 characters from 3, "a" is copied before
      // it, and copied = 8 points at "c".
      const qsizetype e = pos1(t, p + 1, QLatin1Char('>'));
      const QStringView name = e ? mid1(t, p + 1, e - p - 1) : QStringView();
      // "<>" or a "<" with no ">" after it names no file. It stays in the text, since `copied`
      // does not move, and the search goes on just behind it.
      if (name.isEmpty()) {
        p = pos1(t, p + 1, QLatin1Char('<'));
        continue;
      }
      out.append(t.mid(copied, p - 1 - copied));
      // A missing or empty file takes its name out of the text; what it puts in is not searched again.
      renderTemplateInto(out, ReadTemplateFile(name.toString()), service, QString(), nullptr, rendermode::Plain);
      copied = e;
      p = pos1(t, e + 1, QLatin1Char('<'));
    }
    out.append(t.mid(copied));
  }
  return expanded;
}

QString UpgradeLegacyTags(const QString& text) {
  // The leading "_" and the closing ">" limit each replacement to the end of a tag: "_ARTISTS>"
  // becomes "_ARTISTNAMES>", but "_ARTISTS_1>" stays. No result matches one of the old endings, so
  // a second pass changes nothing.
  QString t = text;
  t.replace(QLatin1String("_ITEMNAME>"), QLatin1String("_ITEMTITLE>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTISTS>"), QLatin1String("_ARTISTNAMES>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST1NAME>"), QLatin1String("_ARTISTNAME_1>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST2NAME>"), QLatin1String("_ARTISTNAME_2>"), Qt::CaseInsensitive);
  t.replace(QLatin1String("_ARTIST3NAME>"), QLatin1String("_ARTISTNAME_3>"), Qt::CaseInsensitive);
  return t;
}

void InstallServiceRenderers() {
  // Four arguments select the overload without a file list.
  cKIVService::setRenderFormatText([](const QString& text, cKIVService& service) {
    return RenderFormatText(text, service, QString(), rendermode::Plain);
  });
  cKIVService::setExpandTemplateFiles(
      [](const QString& text, cKIVService& service) { return ExpandTemplateFiles(text, service); });
}

}  // namespace kestrune
