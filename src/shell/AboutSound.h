#pragma once
// The about box's sound: a sound file played without waiting through ALSA's player (aplay) where
// the machine has an audio device. Without one, or without the player, nothing plays and nothing
// is reported: the sound is a greeting, not a function.
#include <QObject>
#include <QStringList>
#include <functional>

class QProcess;

namespace kestrune {

class AboutSound : public QObject {
  Q_OBJECT

 public:
  // How a sound file is played: the player program and its arguments before the file's name,
  // and whether there is anything to play it on.
  struct Player {
    QString program;
    QStringList arguments;
    std::function<bool()> deviceExists;
  };
  // aplay, quietly; an ALSA playback device or a sound server's socket counts as a device.
  static Player defaultPlayer();
  // Tests: the player used from now on (an empty program: the default).
  static void setPlayer(Player player);

  explicit AboutSound(QObject* parent = nullptr);
  ~AboutSound() override;

  // Plays the file, stopping a sound that still plays; nothing when no device or player is there.
  void play(const QString& file);
  // Stops the sound that plays, if any.
  void stop();
  bool playing() const;

 private:
  QProcess* process_ = nullptr;
};

}  // namespace kestrune
