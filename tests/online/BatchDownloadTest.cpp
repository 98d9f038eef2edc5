// The batch download against a loopback server, on real files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "OnlineTestSupport.h"
#include "online/VXBatchDownload.h"
#include "tagmodel/QMKAudioFileMgr.h"

using qmktest::LoopbackHttpServer;
namespace F = OnlineAlbumImgLRCFetcher;

namespace {

// Reads the whole fixture; if it cannot be opened, the result is an empty array.
QByteArray fixtureBytes(const QString &name) {
  QFile f(qmktest::fixture(name));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

class BatchDownloadTest : public ::testing::Test {
 protected:
  // Each test starts from a set API key, the lrclib lyric source and time-tag trimming turned on.
  // The service addresses are set later by useServer, once the loopback server's address exists.
  void SetUp() override {
    UserDefaults &d = UserDefaults::standard();
    d.setString(QStringLiteral("0123456789abcdef0123456789abcdef"), F::kLastFmAPIKey);
    d.setString(QStringLiteral("lrclib"), F::kLyricsSource);
    d.setBool(true, QStringLiteral("TrimLRCTime"));
  }
  // Points both the Last.fm and the lrclib base addresses at the loopback server, so every lookup
  // in these tests is answered by its handler.
  void useServer(const LoopbackHttpServer &server) {
    UserDefaults::standard().setString(server.baseUrl(), F::kLastFmBaseURL);
    UserDefaults::standard().setString(server.baseUrl(), F::kLrclibBaseURL);
  }
  // n copies of an MP3 fixture with the given artist, album artist, album and title.
  QList<QMKAudioFilePtr> files(int n, const QString &artist, const QString &album,
                               const QString &albumArtist = {}) {
    QList<QMKAudioFilePtr> out;
    for (int i = 0; i < n; ++i) {
      // out_ keeps counting across calls, so two calls with the same album still produce different
      // file names in the one temporary directory.
      const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir_,
                                                QStringLiteral("%1-%2.mp3").arg(album).arg(out_++));
      QMKAudioFilePtr f = QMKAudioFileMgr::createAudioFileWithPath(path, true);
      f->setArtist(artist);
      f->setAlbumArtist(albumArtist);
      f->setAlbum(album);
      f->setTitle(QStringLiteral("Song %1").arg(i));
      // The lyric is cleared and the status is reset to AsOnDisk after the edits, so any later
      // Modified status can only come from the download.
      f->setLyric(QString());
      f->setStatus(QMKAudioFile::AsOnDisk);
      out << f;
    }
    return out;
  }
  struct Finished {
    QList<QString> words;  // per file index, "" when no outcome came
    bool cancelled = false;
    bool done = false;
  };
  Finished runDownload(const QList<QMKAudioFilePtr> &list, VXBatchDownload::Kind kind, int option,
                       int cancelAfter = -1) {
    Finished result;
    // Filled with empty strings first, so words[i] is valid for every index and a file that never
    // got an outcome stays empty.
    for (int i = 0; i < list.size(); ++i) result.words << QString();
    VXBatchDownload download;
    QList<VXBatchDownload::Item> items;
    for (const auto &f : list) items << VXBatchDownload::Item::of(*f);
    // Each outcome is applied to its file as soon as it arrives. Calling cancel inside the
    // callback at index cancelAfter checks cancellation while a run is still going.
    download.onOutcome = [&](int i, const VXBatchDownload::Outcome &o) {
      result.words[i] = VXBatchDownload::apply(*list[i], kind, o, option);
      if (i == cancelAfter) download.cancel();
    };
    download.onFinished = [&](bool cancelled) {
      result.cancelled = cancelled;
      result.done = true;
    };
    EXPECT_TRUE(download.start(items, kind));
    // The callbacks capture result, list and download by reference, so this function must not
    // return before onFinished has set done; it waits at most 30 seconds.
    EXPECT_TRUE(qmktest::waitUntil([&] { return result.done; }, 30000));
    return result;
  }
  QTemporaryDir dir_;
  int out_ = 0;
};

// A minimal album reply whose only content is one extralarge image address.
QByteArray albumInfo(const QByteArray &address) {
  return "<lfm status=\"ok\"><album><image size=\"extralarge\">" + address +
         "</image></album></lfm>";
}

}  // namespace

TEST_F(BatchDownloadTest, OnePictureRequestPerAlbumAndTheOptionPlacesIt) {
  const QByteArray jpeg = fixtureBytes("images/front.jpg");
  // The handler needs the server's own base address, which exists only once the server is built,
  // so it reads it through this pointer, set right after construction.
  LoopbackHttpServer *self = nullptr;
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request &req) {
    if (req.path() == "/2.0/") {
      if (req.query("album") == "Gone")
        return LoopbackHttpServer::text(
            "<lfm status=\"failed\"><error code=\"6\">Album not found</error></lfm>", "text/xml",
            400);
      if (req.query("album") == "Broken")
        return LoopbackHttpServer::text(albumInfo(self->baseUrl().toUtf8() + "/bad.jpg"),
                                        "text/xml");
      return LoopbackHttpServer::text(albumInfo(self->baseUrl().toUtf8() + "/cover.jpg"),
                                      "text/xml");
    }
    if (req.path() == "/cover.jpg") return LoopbackHttpServer::text(jpeg, "image/jpeg");
    // Every other path, bad.jpg included, gets an HTML body labelled as JPEG, so the download
    // succeeds but the picture does not decode.
    return LoopbackHttpServer::text("<html>not a picture</html>", "image/jpeg");
  });
  self = &server;
  useServer(server);

  // Twelve tracks of one album (one with only an album artist), one unknown album, one
  // whose picture does not decode, one without an album.
  QList<QMKAudioFilePtr> list = files(12, "Band", "Album");
  list[3]->setArtist(QString());
  list[3]->setAlbumArtist("band");
  // Indices: 0 to 11 are Album, 12 is Gone, 13 is Broken, 14 has an empty album.
  list << files(1, "Band", "Gone") << files(1, "Band", "Broken") << files(1, "Band", "");
  // All files are copies of one fixture, so this artwork count holds for every file before the
  // run.
  const QMKArtworkList before = list[13]->albumImg();
  ASSERT_FALSE(before.isEmpty());  // the fixture has a picture: it must survive the failure

  const Finished r = runDownload(list, VXBatchDownload::Artwork, 1);
  EXPECT_FALSE(r.cancelled);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r.words[i], "added") << i;
  EXPECT_EQ(r.words[12], "not found");
  EXPECT_TRUE(r.words[13].startsWith("failed: ")) << qPrintable(r.words[13]);
  EXPECT_EQ(r.words[14], "skipped: no artist or album");

  int lookups = 0, downloads = 0;
  for (const auto &req : server.requests()) {
    lookups += req.path() == "/2.0/";
    downloads += req.path() == "/cover.jpg";
  }
  // The three lookups are Album, asked once for all twelve tracks, then Gone and Broken; the file
  // with no album sends none.
  EXPECT_EQ(lookups, 3);  // "Band"/"band" and "Album" are one album
  // The twelve Album tracks share a single download, Gone gets no address, and Broken asks for
  // bad.jpg rather than cover.jpg.
  EXPECT_EQ(downloads, 1);

  // Option 1: the new picture first, the file's own after it; each file its own list.
  ASSERT_EQ(list[0]->albumImg().size(), before.size() + 1);
  EXPECT_EQ(list[0]->albumImg().first().data(), jpeg);
  EXPECT_EQ(list[0]->status(), QMKAudioFile::Modified);
  EXPECT_EQ(list[13]->albumImg().size(), before.size());
  // A picture that fails to decode leaves the file's artwork and status as they were.
  EXPECT_EQ(list[13]->status(), QMKAudioFile::AsOnDisk);

  // Option 0: the picture replaces the artwork; and the result survives a save.
  QList<QMKAudioFilePtr> one = files(1, "Band", "Album");
  EXPECT_EQ(runDownload(one, VXBatchDownload::Artwork, 0).words[0], "replaced");
  ASSERT_EQ(one[0]->albumImg().size(), 1);
  QMKError error;
  // Saving and reading the file again checks that the replacement is written to disk, not only
  // held in memory.
  ASSERT_TRUE(one[0]->saveNew(one[0]->filePath(), &error)) << qPrintable(error.message);
  const QMKAudioFilePtr reread = QMKAudioFileMgr::createAudioFileWithPath(one[0]->filePath(), true);
  ASSERT_EQ(reread->albumImg().size(), 1);
  EXPECT_EQ(reread->albumImg().first().data(), jpeg);
}

TEST_F(BatchDownloadTest, LyricsAndCancel) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &req) {
    // An empty result list for Song 1 is reported by apply as not found.
    if (req.query("track_name") == "Song 1")
      return LoopbackHttpServer::text("[]", "application/json");
    return LoopbackHttpServer::text(R"([{"trackName":")" + req.query("track_name").toUtf8() +
                                        R"(","artistName":"Band","plainLyrics":"la la"}])",
                                    "application/json");
  });
  useServer(server);
  QList<QMKAudioFilePtr> list = files(3, "Band", "");
  // A file that already has lyrics gets replaced where the others get added.
  list[2]->setLyric("old words");
  const Finished r = runDownload(list, VXBatchDownload::Lyrics, 0);
  EXPECT_EQ(r.words, (QList<QString>{"added", "not found", "replaced"}));
  EXPECT_EQ(list[0]->lyric(), "la la");
  EXPECT_TRUE(list[1]->lyric().isEmpty());
  EXPECT_EQ(list[1]->status(), QMKAudioFile::AsOnDisk);

  // Cancel after the fifth of fifty files: the run stops, says so, and the rest is untouched.
  QList<QMKAudioFilePtr> many = files(50, "Band", "");
  // cancelAfter is 4, the index of the fifth file, and exactly five outcomes must arrive, so
  // nothing is applied once cancel has been called.
  const Finished c = runDownload(many, VXBatchDownload::Lyrics, 0, 4);
  EXPECT_TRUE(c.cancelled);
  int done = 0;
  for (const QString &w : c.words) done += !w.isEmpty();
  EXPECT_EQ(done, 5);
  EXPECT_TRUE(many[49]->lyric().isEmpty());
}
