/*
 * Plays short effects directly and longer files through a media player that is addressed by
 * handles. Open loads a file and gives out a handle, Start plays it, and Stop or Close ends it; a
 * handle that is no longer the open one is ignored. Player events and Stop lead to Report, which
 * queues one completion per opened file on the event loop. A factory chooses between this output
 * and a silent one.
 */
#include "coach/ui/qt_audio_sink.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "shell/message_ids.h"
#include "core/services.h"

namespace zh {

namespace {
QUrl FileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

// Qt Multimedia says on the terminal that it could not reach the sound server; the
// technical log says it once in the program's words instead.
QtMessageHandler previousHandler = nullptr;

void DropSoundServerWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("PulseAudioService:"))) return;
  if (previousHandler) previousHandler(type, context, text);
}

bool HasAudioOutput() {
  // The filter is installed just for the device query; other messages raised meanwhile go on to
  // the handler that was there before.
  previousHandler = qInstallMessageHandler(&DropSoundServerWarning);
  const bool any = !QMediaDevices::audioOutputs().isEmpty();
  qInstallMessageHandler(previousHandler);
  return any;
}
}  // namespace

QtAudioSink::QtAudioSink()
    : output_(std::make_unique<QAudioOutput>()), player_(std::make_unique<QMediaPlayer>()) {
  player_->setAudioOutput(output_.get());
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
          [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) Report(true);
            if (status == QMediaPlayer::InvalidMedia) Report(false);
          });
  connect(player_.get(), &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError) Report(false);
          });
}

QtAudioSink::~QtAudioSink() {
  // With no open handle, Report returns at once, so stopping the player here queues nothing.
  open_ = 0;
  player_->disconnect(this);
  player_->stop();
  effect_.stop();
}

void QtAudioSink::PlayEffect(const std::string& path, int loops) {
  // Stops the old effect first, so it ends even when the new file does not exist.
  effect_.stop();
  std::error_code ec;
  // A missing board sound stays silent.
  if (!std::filesystem::is_regular_file(path, ec)) return;
  effect_.setSource(FileUrl(path));
  effect_.setLoopCount(loops);
  effect_.play();
}

void QtAudioSink::PlayOnce(const std::string& path) { PlayEffect(path, 1); }

void QtAudioSink::PlayLoop(const std::string& path) { PlayEffect(path, QSoundEffect::Infinite); }

void QtAudioSink::StopEffect() { effect_.stop(); }

AudioHandle QtAudioSink::Open(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  if (open_ != 0) Close(open_);
  // Handle 0 stands for no open file, so numbering starts at 1 and a value of zero or below is
  // replaced by 1.
  if (++next_ <= 0) next_ = 1;
  open_ = next_;
  reported_ = false;
  player_->setSource(FileUrl(path));
  return open_;
}

bool QtAudioSink::Start(AudioHandle handle) {
  if (handle == 0 || handle != open_) return false;
  player_->setPosition(0);
  player_->play();
  return true;
}

void QtAudioSink::Stop(AudioHandle handle) {
  if (handle == 0 || handle != open_) return;
  player_->stop();
  // A stopped file is reported as not finished properly, unless its end was reported already.
  Report(false);
}

void QtAudioSink::Close(AudioHandle handle) {
  if (handle == 0 || handle != open_) return;
  // Cleared before the player is touched: status changes caused by stopping or unloading then
  // report nothing, and a completion still queued for this handle is dropped.
  open_ = 0;
  player_->stop();
  player_->setSource(QUrl());
}

void QtAudioSink::Report(bool ok) {
  // One bad file can raise both an error and an invalid status; the first report counts, and Open
  // alone clears the mark.
  if (open_ == 0 || reported_) return;
  reported_ = true;
  const AudioHandle handle = open_;
  // Never inside the caller: the end may start the next file.
  QMetaObject::invokeMethod(
      this,
      [this, handle, ok] {
        // If file 1 ended but file 2 was opened before this ran, 1 no longer matches open_ and the
        // old end is discarded.
        if (handle == open_) Finished(handle, ok);
      },
      Qt::QueuedConnection);
}

std::unique_ptr<AudioSink> MakeAudioSink(const std::function<void(std::string_view)>& log) {
  if (!HasAudioOutput()) {
    const std::string line = GetMessageText(msg::M_NO_AUDIO_OUTPUT);
    if (log)
      log(line);
    else
      LogLine(line);
    return std::make_unique<NullAudioSink>();
  }
  return std::make_unique<QtAudioSink>();
}

}  // namespace zh
