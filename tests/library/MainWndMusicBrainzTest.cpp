/*
 * Drives the main window's MusicBrainz search against a loopback HTTP server that serves canned
 * XML answers. It checks that Save to Local merges the found release into the selected file while
 * keeping an edit typed into the pane, and that Next moves to the following row, whose search
 * finds nothing. Both the MusicBrainz and the cover art base URLs point at the server.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "LibraryTestSupport.h"
#include "editing/VXEditorViewController.h"
#include "library/MainWndMusicBrainz.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using qmktest::LoopbackHttpServer;
using Field = VXEditorViewController::Field;

namespace {
// Returns the bytes of a fixture under online/ for use as a response body.
QByteArray answer(const QString &name) {
  QFile f(qmktest::fixture("online/" + name));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
}  // namespace

TEST_F(LibraryTest, SearchMusicBrainzLooksUpTheSelectionAndKeepsPaneEdits) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &q) {
    // Recording searches whose query mentions "Third" get one hit and any other gets none, so the
    // first row finds a match and the second, titled Other, does not.
    if (q.path() == "/ws/2/recording/")
      return LoopbackHttpServer::text(
          answer(q.query("query").contains("Third") ? "search-one.xml" : "search-none.xml"),
          "application/xml");
    // Release lookup for the id rel-1, which the custom tag check below expects.
    if (q.path() == "/ws/2/release/rel-1/")
      return LoopbackHttpServer::text(answer("release-two-discs.xml"), "application/xml");
    // Any other request gets a 404, so an unexpected URL shows up as a failed lookup.
    return LoopbackHttpServer::text("Not Found", "text/plain", 404);
  });
  UserDefaults::standard().setString(server.baseUrl(), "MusicBrainzBaseURL");
  UserDefaults::standard().setString(server.baseUrl(), "CoverArtBaseURL");
  fillLibrary({{{"Title", "Third Song"}, {"Artist", "Band B"}}, {{"Title", "Other"}}});
  lib_->selectRows({0});
  // Lets the selection reach the editor pane before text is typed into it.
  qmktest::drainEvents();
  // Typed in a pane and not yet in the file when Save to Local runs.
  QLineEdit *comment = wnd_->editViewCtl()->lineEdit(Field::Comment);
  comment->selectAll();
  QTest::keyClicks(comment, "typed");

  wnd_->searchFromMusicBrainz();
  VXMusicBrainzSearchWndCtl *mb = wnd_->musicBrainz()->mbWndCtl();
  ASSERT_NE(mb, nullptr);
  EXPECT_TRUE(mb->isVisible());
  EXPECT_EQ(mb->titleField()->text(), "Third Song");
  // The lookup is asynchronous; waits up to ten seconds for its result.
  ASSERT_TRUE(qmktest::waitUntil([&] { return mb->metaData().has_value(); }, 10000));
  mb->saveLocalClicked();
  const QMKAudioFilePtr first = lib_->aryItems()[0];
  // The typed comment must win over the looked-up data, while track and album id come from the
  // release answer.
  EXPECT_EQ(first->comment(), "typed");
  EXPECT_EQ(first->track(), "03/03");
  EXPECT_EQ(first->dicCustomTags().value("MusicBrainz Album Id"), "rel-1");
  EXPECT_EQ(first->status(), QMKAudioFile::Modified);
  qmktest::drainEvents();
  EXPECT_EQ(wnd_->editViewCtl()->text(Field::Title), "Third Song");

  mb->nextClicked();
  EXPECT_EQ(wnd_->selectedItem(), lib_->aryItems()[1]);
  EXPECT_EQ(mb->titleField()->text(), "Other");
  ASSERT_TRUE(qmktest::waitUntil(
      [&] { return mb->statusText() == "Did not find any similar tracks."; }, 10000));
  EXPECT_FALSE(mb->metaData());
}
