#pragma once
// The template renderer read plainly, step by step as the template language is written down: the
// text rebuilt after every section and every tag, positions counted from 1, every property
// looked up by name. Slow and obvious; the differential fuzz target holds the compiled renderer
// against it.
#include <QString>
#include <QStringList>

namespace kestrune {
class cKIVService;
}

namespace kestrune::reference {

QString renderFormatText(const QString& templateText, cKIVService& service, const QString& ownTemplate,
                         QStringList& extraFiles, int mode);
QString getTagValue(const QString& tagText, cKIVService& service, const QString& ownTemplate, bool collectFiles,
                    QStringList& extraFiles, int mode);
QString expandTemplateFiles(const QString& text, cKIVService& service);

}  // namespace kestrune::reference
