// The main window's download of pictures and lyrics, against a loopback server.
#include <QFile>

#include "LibraryTestSupport.h"
#include "library/VXDownloadController.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXStatusTipsLabel.h"
#include "platform/Localizer.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using qmktest::LoopbackHttpServer;
namespace F = OnlineAlbumImgLRCFetcher;

namespace {

// Sends both lyric and artwork lookups to the loopback server by storing its base URL under each
// service's URL key in the shared defaults, and picks the lrclib lyric source. It must run before
// a download starts, because the fetcher reads these settings. Since one server serves both
// services, its handler tells requests apart by query or path.
void pointAt(const LoopbackHttpServer &server) {
  UserDefaults &d = UserDefaults::standard();
  d.setString(server.baseUrl(), F::kLrclibBaseURL);
  d.setString(server.baseUrl(), F::kLastFmBaseURL);
  d.setString(QStringLiteral("0123456789abcdef0123456789abcdef"), F::kLastFmAPIKey);
  d.setString(QStringLiteral("lrclib"), F::kLyricsSource);
}

}  // namespace

// makeFiles gives files with no artist, album or title, so each command stops at its field check.
// The expected alert list holds each message with an empty entry after it, and the download
// controller never starts.
TEST_F(LibraryTest, DownloadCommandsCheckTheFieldsTheyNeed) {
  importAndWait(makeFiles(1), -1);
  lib_->selectRows({0});
  // A reply is queued before each command so that the alert the command raises is answered.
  prompter_.answerAlert(0);
  wnd_->downloadArtworkForCurrent();
  prompter_.answerAlert(0);
  wnd_->downloadLyricForCurrent();
  EXPECT_EQ(
      prompter_.alertTexts(),
      (QStringList{"The \"Artist\" and \"Album\" Field is required for downloading artwork!", "",
                   "The \"Title\" and \"Artist\" Field is required for downloading lyric!", ""}));
  EXPECT_FALSE(wnd_->downloadCtl()->isRunning());
  EXPECT_TRUE(prompter_.errors().isEmpty()) << qPrintable(prompter_.errors().join('\n'));
}

TEST_F(LibraryTest, DownloadLyricsForAllReportsTheFirstTenFailures) {
  // Only the title "Song 0" gets a lyric; every other title gets an empty JSON array, so eleven of
  // the twelve files fail.
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &req) {
    if (req.query("track_name") == "Song 0")
      return LoopbackHttpServer::text(R"([{"trackName":"Song 0","artistName":"Band",
                                            "plainLyrics":"found words"}])",
                                      "application/json");
    return LoopbackHttpServer::text("[]", "application/json");
  });
  pointAt(server);
  importAndWait(makeFiles(12), -1);
  const QMKAudioFileList files = lib_->aryItems();
  for (int i = 0; i < files.size(); ++i) {
    files[i]->setArtist("Band");
    files[i]->setTitle(QStringLiteral("Song %1").arg(i));
  }
  // Only row 0 is selected, but the "for all" command covers every file; its one alert is answered
  // with 0.
  lib_->selectRows({0});
  prompter_.answerAlert(0);
  wnd_->downloadLyricsForAll();
  EXPECT_TRUE(wnd_->loadWndCtl()->isVisible());
  // Twelve round trips to the server may take a while, hence the 20-second limit; the failure
  // alert is awaited on its own afterwards.
  ASSERT_TRUE(qmktest::waitUntil([&] { return !wnd_->downloadCtl()->isRunning(); }, 20000));
  ASSERT_TRUE(qmktest::waitUntil([&] { return !prompter_.alertTexts().isEmpty(); }));
  EXPECT_FALSE(wnd_->loadWndCtl()->isVisible());

  // A lyric that is found marks its file Modified, while a failed file stays AsOnDisk. The alert
  // names files 1 to 10 only, although 11 failed.
  EXPECT_EQ(files[0]->lyric(), "found words");
  EXPECT_EQ(files[0]->status(), QMKAudioFile::Modified);
  EXPECT_EQ(files[1]->status(), QMKAudioFile::AsOnDisk);
  QString names;
  for (int i = 1; i <= 10; ++i) names += files[i]->fileName() + '\n';
  EXPECT_EQ(prompter_.alertTexts().first(), Localizer::trFormat("FailedGetLRC", names));
}

TEST_F(LibraryTest, DownloadArtworkForCurrentPutsThePictureInAndSaysDone) {
  QFile jpeg(qmktest::fixture("images/front.jpg"));
  ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
  const QByteArray picture = jpeg.readAll();
  LoopbackHttpServer *self = nullptr;
  // The album call to "/2.0/" is answered with XML whose image URL points back at this server's
  // "/c.jpg", and any other path with the JPEG bytes, so one download takes two requests. The
  // handler reaches the server through self, which is captured by reference.
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request &req) {
    if (req.path() == "/2.0/")
      return LoopbackHttpServer::text("<lfm status=\"ok\"><album><image size=\"extralarge\">" +
                                          self->baseUrl().toUtf8() + "/c.jpg</image></album></lfm>",
                                      "text/xml");
    return LoopbackHttpServer::text(picture, "image/jpeg");
  });
  // self can only be set once the server exists; the handler reads it later, when a request
  // arrives.
  self = &server;
  pointAt(server);
  UserDefaults::standard().setInteger(0, "ArtWorkDownloadOptionsKey");
  importAndWait(makeFiles(2), -1);
  // Only row 1 gets an artist and album, so row 0's empty image list shows that only the selection
  // was downloaded.
  lib_->selectRows({1});
  const QMKAudioFilePtr file = lib_->selectedItem();
  file->setArtist("Band");
  file->setAlbum("Album");
  wnd_->downloadArtworkForCurrent();
  ASSERT_TRUE(qmktest::waitUntil([&] { return !wnd_->downloadCtl()->isRunning(); }, 20000));
  ASSERT_EQ(file->albumImg().size(), 1);
  EXPECT_EQ(file->albumImg().first().data(), picture);
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);
  EXPECT_TRUE(lib_->aryItems()[0]->albumImg().isEmpty());  // only the selection
  // The done message may be set after the controller stops, so it is polled for rather than read
  // once.
  EXPECT_TRUE(qmktest::waitUntil(
      [&] { return wnd_->bottomTipsLbl()->messageText() == Localizer::tr("DownloadAllDone"); }));
  EXPECT_TRUE(prompter_.alertTexts().isEmpty());
}
