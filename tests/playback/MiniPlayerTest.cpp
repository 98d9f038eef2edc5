/*
 * Drives the mini player panel against the shared MCAudioPlayer using generated silent WAV files.
 * It covers play, pause, resume and seek, moving on to the next file when a stream ends, and files
 * that cannot play. list_ keeps the files in creation order, and the panel's nextItem walks that
 * list, so playback stops after the last file. Events records each start, end and error
 * notification with its file. The player is shared, so its progress interval is shortened per test
 * and restored afterwards.
 */
#include <gtest/gtest.h>

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>

#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "playback/MCAudioPlayer.h"
#include "playback/VXMiniPlayerViewController.h"
#include "playback/VXPlayer.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

// A silent PCM WAV file of the given length (8 kHz, mono, 16 bit).
QString writeWav(const QTemporaryDir &dir, const QString &name, double seconds) {
  const quint32 rate = 8000;
  // Each 16-bit mono sample takes two bytes: 4 seconds gives 32000 samples and 64000 data bytes.
  const quint32 bytes = quint32(seconds * rate) * 2;
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  // The RIFF size counts what follows it: 4 bytes of WAVE, 24 of format chunk and 8 of data header
  // make the 36, plus the data.
  out << quint32(36 + bytes);
  out.writeRawData("WAVEfmt ", 8);
  // Format chunk: size 16, format 1 for PCM, one channel, the rate, rate * 2 bytes per second,
  // 2-byte frames and 16 bits per sample.
  out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
      << quint16(16);
  out.writeRawData("data", 4);
  out << bytes;
  data.append(QByteArray(bytes, '\0'));
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  return path;
}

struct Events : QObject {
  Events() {
    for (const QString &name :
         {MCAudioPlayerPlayStartNotify, MCAudioPlayerPlayEndNotify, MCAudioPlayerPlayErrorNotify})
      NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const QString &n, void *, const QVariantMap &info) {
            names << n;
            files << info.value(kMusicInfo).value<QMKAudioFilePtr>();
          });
  }
  QStringList names;
  QList<QMKAudioFilePtr> files;
};

class MiniPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Real timing without a sound card.
    qputenv("QMK_AUDIO_SINK", "fakesink sync=true");
    MCAudioPlayer::shareAudioPlayer().setProgressInterval(100);
    panel_ = std::make_unique<VXMiniPlayerViewController>();
    // With list_ {a, b}, the next of a is b. The next of b, or of a file not in the list, is
    // nullptr.
    panel_->nextItem = [this](const QMKAudioFilePtr &file) -> QMKAudioFilePtr {
      const qsizetype i = list_.indexOf(file);
      return i >= 0 && i + 1 < list_.size() ? list_[i + 1] : nullptr;
    };
  }
  void TearDown() override {
    panel_.reset();
    MCAudioPlayer::shareAudioPlayer().setProgressInterval(1000);
  }
  QMKAudioFilePtr wav(const QString &name, double seconds) {
    auto file = QMKAudioFileMgr::createAudioFileWithPath(writeWav(dir_, name, seconds), true);
    EXPECT_TRUE(file);
    list_ << file;
    return file;
  }
  static MCAudioPlayer &player() { return MCAudioPlayer::shareAudioPlayer(); }
  static double position() {
    return player().player() ? player().player()->currentPlaybackTime() : 0;
  }

  QTemporaryDir dir_;
  QList<QMKAudioFilePtr> list_;
  std::unique_ptr<VXMiniPlayerViewController> panel_;
};

}  // namespace

TEST_F(MiniPlayerTest, PlayPauseResumeAndSeek) {
  const QMKAudioFilePtr a = wav("a.wav", 4);
  a->setArtist(QString());
  panel_->flushPanelWithItem(a);
  panel_->playFile(a);
  EXPECT_TRUE(player().isPlaying());
  EXPECT_EQ(panel_->buttonImageName(), QStringLiteral("pause"));
  EXPECT_EQ(panel_->lblTitle()->text(),
            QStringLiteral("a.wav (%1)").arg(Localizer::tr("unkown aritst")));
  // Elapsed and total time show as mm:ss, and the slider's range is the length in whole seconds.
  EXPECT_EQ(panel_->lblProgress()->text(), QStringLiteral("00:00/00:04"));
  EXPECT_EQ(panel_->sliderPrg()->maximum(), 4);
  ASSERT_TRUE(qmktest::waitUntil([] { return position() > 0.3; }));

  panel_->playFile(a);  // the playing file again: pause
  EXPECT_FALSE(player().isPlaying());
  EXPECT_EQ(panel_->buttonImageName(), QStringLiteral("play"));
  const double paused = position();
  // A predicate that never holds turns waitUntil into a 400 ms wait that still serves events.
  qmktest::waitUntil([] { return false; }, 400);
  EXPECT_NEAR(position(), paused, 0.05);

  panel_->playFile(a);  // and again: resume
  EXPECT_TRUE(player().isPlaying());
  EXPECT_EQ(player().playingMusic(), a);

  panel_->sliderPrg()->setValue(3);
  panel_->prgSliderClicked();
  // ignoreCount is 1 right after the click and must fall back to 0 before the position and label
  // are checked.
  EXPECT_EQ(panel_->ignoreCount(), 1);
  ASSERT_TRUE(qmktest::waitUntil([this] { return panel_->ignoreCount() == 0; }));
  ASSERT_TRUE(qmktest::waitUntil([] { return position() >= 3.0; }, 2000));
  ASSERT_TRUE(qmktest::waitUntil(
      [this] { return panel_->lblProgress()->text() == QStringLiteral("00:03/00:04"); }));

  panel_->flushPanelWithItem(nullptr);  // selection cleared: playback stops
  EXPECT_FALSE(player().playingMusic());
  EXPECT_EQ(panel_->lblTitle()->text(), Localizer::tr("Double click audio to play"));
}

TEST_F(MiniPlayerTest, EndOfStreamPlaysTheNextFileThenStops) {
  Events events;
  const QMKAudioFilePtr a = wav("a.wav", 1.2), b = wav("b.wav", 0.6);
  b->setArtist(QStringLiteral("Band"));
  panel_->flushPanelWithItem(a);
  panel_->playFile(a);
  // At 1.2 and 0.6 seconds both files end well inside the 5 s limits. a hands over to b through
  // nextItem, and b stops because nothing follows it.
  ASSERT_TRUE(qmktest::waitUntil([&] { return player().playingMusic() == b; }, 5000));
  EXPECT_EQ(panel_->lblTitle()->text(), QStringLiteral("b.wav (Band)"));
  ASSERT_TRUE(qmktest::waitUntil([] { return !player().playingMusic(); }, 5000));
  EXPECT_EQ(events.names, (QStringList{MCAudioPlayerPlayStartNotify, MCAudioPlayerPlayEndNotify,
                                       MCAudioPlayerPlayStartNotify, MCAudioPlayerPlayEndNotify}));
  // Each notification carries its file, so the files line up with the names: a twice, then b
  // twice.
  EXPECT_EQ(events.files, (QList<QMKAudioFilePtr>{a, a, b, b}));
  EXPECT_EQ(panel_->lblProgress()->text(), QStringLiteral("00:00/00:00"));
  EXPECT_EQ(panel_->sliderPrg()->value(), 0);
  EXPECT_EQ(panel_->buttonImageName(), QStringLiteral("play"));
}

TEST_F(MiniPlayerTest, APausedFileNearItsEndIsNotSkipped) {
  Events events;
  const QMKAudioFilePtr a = wav("a.wav", 1.5);
  wav("b.wav", 1);
  panel_->playFile(a);
  ASSERT_TRUE(qmktest::waitUntil([] { return position() > 0.8; }));
  panel_->playFile(a);  // pause with under a second left
  // The wait outlasts the under 0.7 s that was left, yet only the start notification may appear
  // while paused.
  qmktest::waitUntil([] { return false; }, 1500);
  EXPECT_EQ(player().playingMusic(), a);
  EXPECT_EQ(events.names, QStringList{MCAudioPlayerPlayStartNotify});
  // Resumed, it plays its last part and then the next file.
  panel_->playFile(a);
  // The three notifications are start and end of a, then start of b, the file after a in list_.
  ASSERT_TRUE(qmktest::waitUntil([&] { return events.names.size() >= 3; }, 5000));
  EXPECT_EQ(events.names.at(1), MCAudioPlayerPlayEndNotify);
}

TEST_F(MiniPlayerTest, AFileThatCannotBePlayedSaysSo) {
  Events events;
  const QString fake = dir_.filePath("noise.wav");
  QFile f(fake);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 4096 bytes of text under a .wav name: the file object is still created, but playback fails and
  // posts the error notification.
  f.write(QByteArray(4096, 'x'));
  f.close();
  auto file = QMKAudioFileMgr::createAudioFileWithPath(fake, true);
  ASSERT_TRUE(file);
  panel_->flushPanelWithItem(file);
  panel_->playFile(file);
  ASSERT_TRUE(
      qmktest::waitUntil([&] { return events.names.contains(MCAudioPlayerPlayErrorNotify); }));
  EXPECT_FALSE(player().isPlaying());
  EXPECT_FALSE(player().playingMusic());
  EXPECT_TRUE(panel_->lblTitle()->text().startsWith(QStringLiteral("Cannot play \"noise.wav\"")))
      << panel_->lblTitle()->text().toStdString();
  EXPECT_EQ(panel_->buttonImageName(), QStringLiteral("play"));

  // A file gone from the disk: said at once.
  const QMKAudioFilePtr gone = wav("gone.wav", 1);
  QFile::remove(gone->filePath());
  panel_->playFile(gone);
  // Checked straight after playFile, with no waiting for the event loop.
  EXPECT_FALSE(player().isPlaying());
  EXPECT_TRUE(panel_->lblTitle()->text().startsWith(QStringLiteral("Cannot play \"gone.wav\"")));
}
