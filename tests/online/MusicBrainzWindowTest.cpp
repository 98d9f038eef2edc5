/*
 * Drives VXMusicBrainzSearchWndCtl end to end against a loopback server that plays both
 * MusicBrainz and the cover-art service. The fixture copies a FLAC file into a temporary
 * directory, tags it, and hands it to the window through Host, which acts as data source and
 * delegate. Tests start a search, then poll the status text, the loaded release, the chooser and
 * the cover view while the event loop runs. Prompts go to a ScriptedPrompter and desktop actions
 * to a RecordingDesktop, so nothing appears on screen. The tests cover single and multiple
 * results, failure messages, empty terms, stale answers and Save to Local.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "OnlineTestSupport.h"
#include "online/VXMBKeyTypes.h"
#include "online/widgets/VXMBCoverImageView.h"
#include "online/widgets/VXMusicBrainzSearchWndCtl.h"
#include "online/widgets/VXMusicBrainzTrackSelectorWndCtl.h"
#include "platform/NotificationCenter.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "tagmodel/QMKAudioFileMgr.h"

using onlinetest::answer;
using onlinetest::xml;
using qmktest::LoopbackHttpServer;
using Req = LoopbackHttpServer::Request;
using Res = LoopbackHttpServer::Response;

namespace {

// The main window's part: one file, and a count of what the window asked.
struct Host : VXMusicBrainzSearchWndCtlDataSource, VXMusicBrainzSearchWndCtlDelegate {
  // The file the window searches for and saves into; SetUp fills it.
  QMKAudioFilePtr file;
  int commits = 0;
  int nexts = 0;
  QMKAudioFilePtr mbSearchWndCtlGetSelectedAudioFile(VXMusicBrainzSearchWndCtl *) override {
    return file;
  }
  // Writing the comment here lets the Save to Local test show that commit runs before the window
  // writes MusicBrainz data: the comment survives the save.
  void mbSearchWndCtlCommitPendingEdits(VXMusicBrainzSearchWndCtl *) override {
    ++commits;
    file->setComment("typed in a pane");  // what the panes held, not yet in the file
  }
  void mbSearchWndCtlDidClickNext(VXMusicBrainzSearchWndCtl *) override { ++nexts; }
};

// Tests compare the results of separate calls, so they rely on it giving identical bytes each
// time.
QByteArray jpegBytes() {
  return qmktest::noisyJpeg(16, 7, 80);
}

// A MusicBrainz and cover-art server; search gives the search answer to serve.
Res serve(const Req &q, const QString &search, QByteArray coverJson = {}) {
  if (q.path() == "/ws/2/recording/") return xml(answer(search));
  if (q.path() == "/ws/2/release/rel-1/" || q.path() == "/ws/2/release/rel-2/")
    return xml(answer("release-two-discs.xml"));
  // Cover JSON is served only for rel-1 and only when given; otherwise the request falls through
  // to 404, which the window reports as a failed cover load.
  if (q.path() == "/release/rel-1" && !coverJson.isEmpty())
    return LoopbackHttpServer::text(coverJson, "application/json");
  // The small thumbnail is reached through a 307 redirect, so the cover download must follow
  // redirects to get the JPEG.
  if (q.path() == "/img/small.jpg") return LoopbackHttpServer::redirect(307, "/files/small.jpg");
  if (q.path() == "/files/small.jpg") return LoopbackHttpServer::text(jpegBytes(), "image/jpeg");
  // Anything else, including the full and large images listed in the cover JSON, answers 404.
  return LoopbackHttpServer::text("Not Found", "text/plain", 404);
}

// Builds cover JSON whose URLs point back at this server's base URL, so it needs the running
// server; callers capture it by reference for that reason.
QByteArray coverJsonFor(const LoopbackHttpServer &server) {
  const QByteArray base = server.baseUrl().toUtf8();
  return R"({"images":[{"image":")" + base + R"(/img/full.jpg","thumbnails":{"small":")" + base +
         R"(/img/small.jpg","large":")" + base + R"(/img/large.jpg"}}]})";
}

class MusicBrainzWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Works on a copy in a temporary directory, so tag edits never touch the shared fixture.
    const QString path = qmktest::copyFixture("flac/xiph.flac", dir_);
    host_.file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    // Title, artist and album become the search terms, as the status text in the first test shows;
    // BARCODE is a tag the loaded release lacks.
    host_.file->setTitle("Third Song");
    host_.file->setArtist("Band B");
    host_.file->setAlbum("Mixed Bag");
    host_.file->dicCustomTags().insert("BARCODE", "file-barcode");
    wnd_.setDataSource(&host_);
    wnd_.setDelegate(&host_);
    // Loads the selected file into the window; the search fields and currentFileText checked in
    // the tests come from this call.
    wnd_.flushPanelWithSelectinChanged();
  }
  void TearDown() override {
    // Fails the test if the scripted prompter recorded any errors, printing them one per line.
    EXPECT_TRUE(prompter_.errors().isEmpty()) << prompter_.errors().join("\n").toStdString();
  }

  // Polls until the status equals text exactly, or until ms milliseconds have passed.
  bool waitForStatus(const QString &text, int ms = 10000) {
    return qmktest::waitUntil([&] { return wnd_.statusText() == text; }, ms);
  }
  // metaData gains a value once a release lookup has loaded.
  bool waitForRelease() {
    return qmktest::waitUntil([&] { return wnd_.metaData().has_value(); }, 10000);
  }

  // Members are built in this order and destroyed in reverse. scoped_ can therefore take
  // prompter_'s address, the window goes before the prompter is swapped back, and dir_ outlives
  // the file inside it.
  QTemporaryDir dir_;
  Host host_;
  ScriptedPrompter prompter_;
  ScopedPrompter scoped_{&prompter_};
  VXMusicBrainzSearchWndCtl wnd_;
};

}  // namespace

TEST_F(MusicBrainzWindow, OneResultLoadsTheReleaseAndItsCover) {
  LoopbackHttpServer server(
      [&](const Req &q) { return serve(q, "search-one.xml", coverJsonFor(server)); });
  onlinetest::useServer(server);
  EXPECT_EQ(wnd_.currentFileText(), "Searching \"xiph.flac\" from MusicBrainZ.");
  wnd_.startNewSearch();
  // Right after starting, the window is busy and Next stays disabled until a release has loaded.
  EXPECT_TRUE(wnd_.isBusy());
  EXPECT_EQ(wnd_.statusText(),
            "Searching \"Third Song\" AND artist:\"Band B\" AND release:\"Mixed Bag\"...");
  EXPECT_FALSE(wnd_.nextButton()->isEnabled());
  ASSERT_TRUE(waitForRelease());
  EXPECT_EQ(wnd_.statusText(), "Album loaded, choose the right track to \"Save to Local\"");
  EXPECT_FALSE(wnd_.isBusy());
  EXPECT_TRUE(wnd_.nextButton()->isEnabled());
  EXPECT_EQ(wnd_.selector(), nullptr);  // no chooser for a single result

  QTreeWidget *tree = wnd_.releaseTree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "01");
  EXPECT_EQ(wnd_.defaultRow(), 3);
  ASSERT_NE(wnd_.getSelectedTrack(), nullptr);
  EXPECT_EQ(wnd_.getSelectedTrack()->recording.id, "rec-3");
  QTableWidget *table = wnd_.fieldTable();
  // Column 0 holds field labels, column 1 holds the file's barcode, and column 2 gives the track
  // position with its count, as 03/03.
  EXPECT_EQ(table->item(VXMBKeyTypes::Track, 0)->text(), "Track Number");
  EXPECT_EQ(table->item(VXMBKeyTypes::Title, 1)->text(), "Third Song");
  EXPECT_EQ(table->item(VXMBKeyTypes::Track, 2)->text(), "03/03");
  EXPECT_EQ(table->item(VXMBKeyTypes::Barcode, 1)->text(), "file-barcode");

  RecordingDesktop desktop;
  // Swaps in the recording desktop so the link is captured instead of opened, then puts the
  // previous one back straight away.
  Desktop *previous = Desktop::setShared(&desktop);
  wnd_.viewMBClicked();
  Desktop::setShared(previous);
  // The link uses the public site with the selected recording's id, not the test server's address.
  EXPECT_EQ(desktop.targets(RecordingDesktop::Action::OpenURL),
            QStringList({"https://musicbrainz.org/recording/rec-3"}));

  ASSERT_TRUE(qmktest::waitUntil([&] { return !wnd_.coverImage()->isPlaceholder(); }));
  EXPECT_FALSE(wnd_.coverArtStatusVisible());
  EXPECT_FALSE(wnd_.imageSizePopup()->isHidden());
  // The shown picture is the thumbnail's bytes, reached through the redirect.
  EXPECT_EQ(wnd_.coverImage()->picture().data(), jpegBytes());
}

TEST_F(MusicBrainzWindow, SeveralResultsOpenTheChooser) {
  LoopbackHttpServer server([](const Req &q) { return serve(q, "search-several.xml"); });
  onlinetest::useServer(server);
  wnd_.startNewSearch();
  ASSERT_TRUE(qmktest::waitUntil([&] { return wnd_.selector() && wnd_.selector()->isVisible(); }));
  // Three recordings open the chooser instead of loading a release directly.
  EXPECT_EQ(wnd_.statusText(), "Did find 3 result.");
  VXMusicBrainzTrackSelectorWndCtl *chooser = wnd_.selector();
  EXPECT_EQ(chooser->table()->rowCount(), 3);
  EXPECT_EQ(chooser->cellText(0, "index"), "1");
  EXPECT_EQ(chooser->cellText(0, "artist"), "Band B,Cellist C");
  // A release's type and primary type are joined with a comma.
  EXPECT_EQ(chooser->cellText(0, "type"), "Compilation,Album");
  EXPECT_EQ(chooser->cellText(1, "release"), "Live & Loud");
  EXPECT_EQ(chooser->cellText(1, "type"), "Album");
  // A recording without releases leaves its release cell empty.
  EXPECT_EQ(chooser->cellText(2, "release"), "");

  chooser->cancelClicked();
  // A predicate that is never true just runs the event loop for 300 ms, long enough for a wrongly
  // started lookup to show up.
  qmktest::waitUntil([] { return false; }, 300);
  EXPECT_FALSE(wnd_.metaData());
  // Only the search was requested; cancelling sent no release lookup.
  EXPECT_EQ(server.requests().size(), 1);

  // The same chooser object is shown again for the second search.
  wnd_.startNewSearch();
  ASSERT_TRUE(qmktest::waitUntil([&] { return chooser->isVisible(); }));
  // Row 1 is the second recording, whose release lookup goes to rel-2.
  chooser->table()->selectRow(1);
  chooser->loadClicked();
  EXPECT_FALSE(chooser->isVisible());
  ASSERT_TRUE(waitForRelease());
  EXPECT_EQ(server.requests().last().path(), "/ws/2/release/rel-2/");
}

// Only an empty result is marked red; a busy service or a malformed answer explains itself in
// plain status text.
TEST_F(MusicBrainzWindow, SearchOutcomesShowInTheStatusLine) {
  const struct {
    const char *name;
    Res response;
    const char *status;
    bool red;
  } cases[] = {
      {"no result", xml(answer("search-none.xml")), "Did not find any similar tracks.", true},
      {"busy service", xml("<error/>", 503).withHeader("Retry-After", "0"),
       "Did not find any similar tracks.(HTTP 503)\nYou may use the search service too offen, "
       "Please try again later!",
       false},
      {"garbage", xml("<html>"),
       "Did not find any similar tracks.(the answer is not well-formed XML)", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const Req &) { return c.response; });
    onlinetest::useServer(server);
    wnd_.startNewSearch();
    ASSERT_TRUE(waitForStatus(c.status)) << wnd_.statusText().toStdString();
    EXPECT_EQ(wnd_.statusIsError(), c.red);
    EXPECT_FALSE(wnd_.isBusy());
    // Every outcome leaves the window idle, with Previous enabled again.
    EXPECT_TRUE(wnd_.previousButton()->isEnabled());
  }
}

TEST_F(MusicBrainzWindow, EmptySearchTermsAskForOneAndSendNothing) {
  LoopbackHttpServer server([](const Req &q) { return serve(q, "search-one.xml"); });
  onlinetest::useServer(server);
  wnd_.titleField()->clear();
  wnd_.artistField()->clear();
  wnd_.albumField()->clear();
  // Scripts the answer before the alert appears, since the alert comes up during startNewSearch.
  prompter_.answerAlert(0);
  wnd_.startNewSearch();
  ASSERT_TRUE(qmktest::waitUntil([&] { return !prompter_.alertTexts().isEmpty(); }));
  EXPECT_EQ(prompter_.alertTexts().first(),
            "\"Track title\" or \"Artist\" or \"Album\" is required for searching!");
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MusicBrainzWindow, AnswersOfAnEarlierSearchAreDropped) {
  LoopbackHttpServer server([](const Req &q) {
    Res r = serve(q, q.query("query").contains("Third") ? "search-one.xml" : "search-none.xml");
    // Delays only the first search's answer, by 300 ms, so it arrives after the second search has
    // finished.
    if (q.path() == "/ws/2/recording/" && q.query("query").contains("Third")) r.delayMs = 300;
    return r;
  });
  onlinetest::useServer(server);
  wnd_.startNewSearch();  // one result, late
  // Waits until the first request has reached the server, so the second search starts while the
  // first is still in flight.
  ASSERT_TRUE(qmktest::waitUntil([&] { return !server.requests().isEmpty(); }));
  wnd_.titleField()->setText("Other");
  wnd_.startNewSearch();  // no result
  ASSERT_TRUE(waitForStatus("Did not find any similar tracks."));
  // Gives the late answer time to arrive; it must neither load a release nor change the status.
  qmktest::waitUntil([] { return false; }, 500);
  EXPECT_FALSE(wnd_.metaData());
  EXPECT_EQ(wnd_.statusText(), "Did not find any similar tracks.");
  for (const auto &q : server.requests()) EXPECT_NE(q.path(), "/ws/2/release/rel-1/");
}

TEST_F(MusicBrainzWindow, AFailedReleaseLookupIsReported) {
  LoopbackHttpServer server([](const Req &q) {
    // The search still succeeds with one result, so the failure comes only from the release
    // lookup.
    if (q.path().startsWith("/ws/2/release/")) return xml("<error/>", 404);
    return serve(q, "search-one.xml");
  });
  onlinetest::useServer(server);
  wnd_.startNewSearch();
  ASSERT_TRUE(qmktest::waitUntil([&] { return wnd_.statusText().contains("HTTP 404"); }));
  EXPECT_FALSE(wnd_.isBusy());
  EXPECT_TRUE(wnd_.statusIsError());
  // With no release loaded, the cover is reported as failed too, and its spinner stops.
  EXPECT_EQ(wnd_.coverArtStatusText(), "Album Cover load failed.");
  EXPECT_FALSE(wnd_.isCoverArtBusy());
}

TEST_F(MusicBrainzWindow, SaveToLocalTakesPaneEditsFirstAndKeepsWhatMusicBrainzLacks) {
  const Artwork before = Artwork::fromData(jpegBytes());
  // Artwork already in the file, which the missing cover must not displace.
  host_.file->setAlbumImg({before});
  LoopbackHttpServer server([](const Req &q) { return serve(q, "search-one.xml"); });  // no cover
  onlinetest::useServer(server);

  prompter_.answerAlert(0);
  // Saving before any release has loaded only raises an alert.
  wnd_.saveLocalClicked();  // nothing loaded yet
  ASSERT_TRUE(qmktest::waitUntil([&] { return !prompter_.alertTexts().isEmpty(); }));
  EXPECT_EQ(prompter_.alertTexts().first(), "No Track is selected!");

  wnd_.startNewSearch();
  ASSERT_TRUE(waitForRelease());
  ASSERT_TRUE(
      qmktest::waitUntil([&] { return wnd_.coverArtStatusText() == "Album Cover load failed."; }));
  EXPECT_TRUE(wnd_.imageSizePopup()->isHidden());
  QObject observer;
  int refreshes = 0;
  // The observer object ties the registration to this test's scope; the counter shows the tag
  // editor is told to refresh exactly once.
  NotificationCenter::defaultCenter().addObserver(
      &observer, "VXTagsEditorViewCtlRefreshViewNotification",
      [&](const QString &, void *, const QVariantMap &) { ++refreshes; });
  // Starts from AsOnDisk so the switch to Modified after saving is visible.
  host_.file->setStatus(QMKAudioFile::AsOnDisk);
  wnd_.saveLocalClicked();
  EXPECT_EQ(host_.commits, 1);
  const QMKAudioFile &f = *host_.file;
  EXPECT_EQ(f.comment(), "typed in a pane");
  EXPECT_EQ(f.track(), "03/03");
  // Composers come from the work relations of the selected recording, joined with a comma.
  EXPECT_EQ(f.composer(), "Anna Xavier,Ben Young");
  EXPECT_EQ(f.dicCustomTags().value("MusicBrainz Album Id"), "rel-1");
  // The release has no barcode, so the file's own value is kept.
  EXPECT_EQ(f.dicCustomTags().value("BARCODE"), "file-barcode");
  ASSERT_EQ(host_.file->albumImg().size(), 1);  // the placeholder never replaces artwork
  EXPECT_EQ(host_.file->albumImg().first().data(), before.data());
  EXPECT_EQ(f.status(), QMKAudioFile::Modified);
  EXPECT_EQ(refreshes, 1);
  // After saving, the table shows the new album id in the column that follows the file.
  EXPECT_EQ(wnd_.fieldTable()->item(VXMBKeyTypes::AlbumId, 1)->text(), "rel-1");
}

TEST_F(MusicBrainzWindow, SaveToLocalStoresTheShownCover) {
  LoopbackHttpServer server(
      [&](const Req &q) { return serve(q, "search-one.xml", coverJsonFor(server)); });
  onlinetest::useServer(server);
  wnd_.startNewSearch();
  ASSERT_TRUE(waitForRelease());
  ASSERT_TRUE(qmktest::waitUntil([&] { return !wnd_.coverImage()->isPlaceholder(); }));
  wnd_.saveLocalClicked();
  // The file started with no artwork here, so the single image must be the downloaded thumbnail.
  ASSERT_EQ(host_.file->albumImg().size(), 1);
  EXPECT_EQ(host_.file->albumImg().first().data(), jpegBytes());
}
