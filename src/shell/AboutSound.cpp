/*
 * Plays a sound by running an external player as a child process, one at a time for each object.
 * Starting a sound first ends the earlier one, then picks the installed player or the default, and
 * returns without waiting. The process object is kept after the sound ends, until the next stop,
 * so playing asks for its state and not just for the pointer.
 */
#include "shell/AboutSound.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kestrune {

namespace {
// One player shared by all AboutSound objects, created empty at the first call.
AboutSound::Player& installedPlayer() {
  static AboutSound::Player player;
  return player;
}

bool audioDeviceExists() {
  // An ALSA playback device ("pcmC0D0p"), or a PulseAudio or PipeWire server that ALSA's default
  // device plays through.
  if (!QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*D*p")}, QDir::System).isEmpty()) return true;
  const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  if (runtime.isEmpty()) return false;
  return QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
         QFileInfo::exists(runtime + QStringLiteral("/pipewire-0"));
}
}  // namespace

AboutSound::Player AboutSound::defaultPlayer() {
  return {QStandardPaths::findExecutable(QStringLiteral("aplay")), {QStringLiteral("-q")}, audioDeviceExists};
}

void AboutSound::setPlayer(Player player) { installedPlayer() = std::move(player); }

AboutSound::AboutSound(QObject* parent) : QObject(parent) {}

AboutSound::~AboutSound() { stop(); }

void AboutSound::play(const QString& file) {
  stop();
  // The default is looked up again at each play, so a device that appears later is noticed.
  Player player = installedPlayer().program.isEmpty() ? defaultPlayer() : installedPlayer();
  if (player.program.isEmpty() || (player.deviceExists && !player.deviceExists())) return;
  process_ = new QProcess(this);
  process_->setProgram(player.program);
  process_->setArguments(player.arguments + QStringList{file});
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start();
}

void AboutSound::stop() {
  if (!process_) return;
  QProcess* process = process_;
  // Forgotten before the wait, so playing is already false and a nested stop returns at once.
  process_ = nullptr;
  if (process->state() != QProcess::NotRunning) {
    process->kill();
    // Lets the killed process end before its object is deleted, but holds the caller for at most a
    // second.
    process->waitForFinished(1000);
  }
  delete process;
}

bool AboutSound::playing() const { return process_ && process_->state() != QProcess::NotRunning; }

}  // namespace kestrune
