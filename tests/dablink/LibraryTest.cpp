// The shared library as a host program meets it: what it needs from the system, and a program
// that links it alone setting a text on the real display server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "outputs/shared/DisplayServerProgram.h"
#include "support/Patience.h"

namespace kestrune {
namespace {

// The standard output of a tool run on `file`; fails the test when it does not run to the end.
QString toolOutput(const QString& tool, QStringList args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(test::kPatienceMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << tool.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString()
                  << " did not run: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The libraries a binary names as NEEDED.
QStringList neededLibraries(const QString& file) {
  QStringList needed;
  static const QRegularExpression entry(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
  for (auto m = entry.globalMatch(toolOutput(QStringLiteral("readelf"), {QStringLiteral("-d"), file})); m.hasNext();)
    needed << m.next().captured(1);
  return needed;
}

// Qt Core and Network, the C and C++ runtime (and a sanitizer's, in a sanitizer build).
const QRegularExpression kAllowedLibrary(QStringLiteral(
    "^(libQt6Core|libQt6Network|libstdc\\+\\+|libm|libgcc_s|libc|libpthread|libdl|librt|libasan|libubsan|"
    "liblsan|ld-linux[^.]*)\\.so(\\.|$)"));

// (What it exports: LinkTest.cpp.)
TEST(DabLibrary, NeedsQtCoreAndNetworkOnly) {
  const QStringList needed = neededLibraries(QStringLiteral(DAB_LIBRARY));
  ASSERT_FALSE(needed.isEmpty());
  for (const QString& library : needed) EXPECT_TRUE(kAllowedLibrary.match(library).hasMatch()) << library.toStdString();
  EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Core.so.6")) &&
              needed.contains(QStringLiteral("libQt6Network.so.6")))
      << needed.join(QLatin1Char(' ')).toStdString();
}

TEST(DabLibrary, AProgramLinkingOnlyItSetsATextOnTheRealDisplayServer) {
  // The probe needs nothing of the windows either.
  for (const QString& library : neededLibraries(QStringLiteral(DAB_LINK_PROBE)))
    EXPECT_FALSE(library.contains(QLatin1String("Gui")) || library.contains(QLatin1String("Widgets")))
        << library.toStdString();

  test::DisplayServerProgram server(QStringLiteral("Kestrune FM"), QStringLiteral("fm-secret"),
                                    QStringLiteral("On air"));
  ASSERT_TRUE(server.start()) << "the display server program did not come up";

  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(DAB_LINK_PROBE), {QString::number(server.port()), QStringLiteral("Kestrune FM"),
                                               QStringLiteral("fm-secret"), QStringLiteral("Now playing: The Tune")});
  ASSERT_TRUE(probe.waitForFinished(test::kPatienceMs + 15000)) << "the probe did not end";
  const QString out = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitCode(), 0) << out.toStdString() << probe.readAllStandardError().toStdString();
  EXPECT_EQ(out.toStdString(), "version agreed\nconnected\nlogged on\ntext set\n");
  EXPECT_TRUE(test::eventually("the server to trace the text", [&] {
    return server.receivedLines().contains(QStringLiteral("SET_DLS Now playing: The Tune"));
  })) << server.receivedLines().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(server.terminate(), 0);
}

}  // namespace
}  // namespace kestrune
