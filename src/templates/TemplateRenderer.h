#pragma once
// The template renderer: turns a user's template (text with "<KIV_...>" tags and optional
// "[(<KIV_...>=x)...]" sections) into the text an output sends, against a service's items.
#include <QString>
#include <QStringList>

namespace kestrune {

class cKIVService;

// How values are inserted into the rendered text.
namespace rendermode {
constexpr int Plain = 0;
constexpr int Url = 1;  // URL-encoded, blanks as "+"
constexpr int Xml = 2;  // XML-escaped
}  // namespace rendermode

// Renders `templateText` against `service`. `ownTemplate` is the caller's simple-text template,
// which "<KIV_SIMPLETEXT>" stands for (rendered one level deep). The full paths of the cart
// pictures that picture-file tags name are appended to `extraFiles`, once each.
QString RenderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate,
                         QStringList& extraFiles, int mode);
// The same without a picture list.
QString RenderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate = {},
                         int mode = rendermode::Plain);

// The value of one tag; `tagText` is what stands between "<" and ">".
QString GetTagValue(const QString& tagText, cKIVService& service, const QString& ownTemplate, bool collectFiles,
                    QStringList& extraFiles, int mode);

// Appends `text` unless an equal entry is already there: with `compareWholeText` the whole texts
// without regard to case, otherwise their file-name parts without regard to case.
void AddUniqueToList(QStringList& list, const QString& text, bool compareWholeText);

// True for a name that can only stand for a file directly inside the template folder: not empty,
// no "/", "\\", ".." or ":".
bool IsPlainTemplateFileName(const QString& name);
// The stored content of the template file of that name (not rendered); "" when the name is not a
// plain file name, there is no playout general interface, or the file is missing.
QString ReadTemplateFile(const QString& name);

// Drops a leading "####" and replaces each "<name>" by the rendered template file of that name
// from the template folder; a name that is no plain file name there, or whose file is missing or
// empty, is removed. Inserted text is not scanned again.
QString ExpandTemplateFiles(const QString& text, cKIVService& service);

// Replaces the previous version's tag endings by the current ones.
QString UpgradeLegacyTags(const QString& text);

// Hands RenderFormatText and ExpandTemplateFiles to the service object (for its manual social
// posts). The programs call it once at start-up.
void InstallServiceRenderers();

}  // namespace kestrune
