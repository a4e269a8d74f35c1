// Prints the template-tag reference (docs/template-tags.md) made from the field catalogue, or
// writes it to the file named as the argument.
#include <QFile>
#include <cstdio>

#include "tagreference/TagReference.h"

int main(int argc, char** argv) {
  const QByteArray page = kestrune::tagreference::markdown().toUtf8();
  if (argc < 2) {
    std::fwrite(page.constData(), 1, size_t(page.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(page) != page.size() || !out.flush()) {
    std::fprintf(stderr, "template_tag_reference: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
