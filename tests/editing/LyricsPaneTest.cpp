/*
 * Tests for the lyrics pane, driven through an `EditorTestHost` that supplies the file list and
 * selection, and a `RecordingDesktop` that logs the URLs the pane asks to open. The tests cover
 * search addresses and which sites can be chosen, how the alignment setting is restored and
 * stored, what each serialize pass writes back, and apply-to-all. `show()` is the way every test
 * switches files. It first serializes the pane into the file shown before, then selects and
 * flushes the new one, so edits reach a file only when another file is shown.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUrlQuery>
#include <memory>

#include "EditorTestHost.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXLyricsViewController.h"
#include "platform/RecordingDesktop.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

class LyricsPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // `setShared` returns the desktop it replaces. TearDown puts that one back so that other tests
    // are unaffected.
    previousDesktop_ = Desktop::setShared(&desktop_);
    // The save-all tip preference is set to false before the pane is created.
    UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
    pane_ = std::make_unique<VXLyricsViewController>();
    // The host gives the pane its file list and its selected file.
    pane_->setMainCtl(&host_);
    pane_->show();
  }
  void TearDown() override {
    // The pane is destroyed while the recording desktop is still installed.
    pane_.reset();
    Desktop::setShared(previousDesktop_);
  }
  // Copies the fixture into the temporary folder, renamed when a name is given, loads it and
  // appends it to the host's list. EXPECT is used instead of ASSERT because ASSERT_* needs a
  // function that returns void.
  QMKAudioFilePtr load(const QString &fixture, const QString &name = {}) {
    QMKAudioFilePtr file =
        QMKAudioFileMgr::createAudioFileWithPath(qmktest::copyFixture(fixture, dir_, name), true);
    EXPECT_TRUE(file);
    host_.list << file;
    return file;
  }
  // The order matters. Serializing first stores the pane's text into the previously shown file,
  // and only then is the new file selected and flushed. A null file is allowed.
  void show(const QMKAudioFilePtr &file) {
    pane_->serializeToAudioItem();
    host_.selected = file;
    pane_->flushWithAudioItem(file);
  }

  QTemporaryDir dir_;
  RecordingDesktop desktop_;
  Desktop *previousDesktop_ = nullptr;
  EditorTestHost host_;
  std::unique_ptr<VXLyricsViewController> pane_;
};

// Each argument is escaped on its own; vanished sites give no address.
TEST_F(LyricsPaneTest, SearchAddresses) {
  // Sites 1, 2, 3 and 5 give addresses, while 0, 4, 6 and -1 give an invalid URL. Spaces become
  // %20, reserved characters such as "&", "+", "?", "/" and ":" are escaped, and a "+" joins
  // artist and title, even when the artist is empty.
  struct Case {
    int site;
    const char *artist;
    const char *title;
    const char *expected;  // empty: no address
  };
  const Case cases[] = {
      {2, "Abba", "Waterloo", "https://search.azlyrics.com/search.php?q=Abba+Waterloo"},
      {3, "Rock & Roll", "A+B?/C:D",
       "https://genius.com/search?q=Rock%20%26%20Roll+A%2BB%3F%2FC%3AD"},
      {1, "Zoë", "100%", "https://www.lyrics.com/search.php?keyword=Zo%C3%AB+100%25&what=all"},
      {5, "", "01 Intro",
       "https://www.songlyrics.com/index.php?section=search&searchW=+01%20Intro"},
      {0, "Abba", "Waterloo", ""},
      {4, "Abba", "Waterloo", ""},
      {6, "Abba", "Waterloo", ""},
      {-1, "Abba", "Waterloo", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.site);
    const QUrl url = VXLyricsViewController::lyricSearchURL(c.site, QString::fromUtf8(c.artist),
                                                            QString::fromUtf8(c.title));
    // An empty expected string is detected by its first character being NUL.
    if (*c.expected == 0) {
      EXPECT_FALSE(url.isValid());
      continue;
    }
    EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
    // A "&" of a name does not cut the query.
    EXPECT_EQ(QUrlQuery(url).queryItems().size(), QString::fromLatin1(c.expected).count(u'&') + 1);
  }
}

TEST_F(LyricsPaneTest, SearchUsesTheFileNameWithoutTitleAndOffersOnlyLiveSites) {
  QMKAudioFilePtr file = load(QStringLiteral("flac/xiph.flac"), QStringLiteral("01 Intro.flac"));
  // With the title cleared, the search uses the file name "01 Intro" without its extension. The
  // artist comes from the fixture.
  file->setTitle(QString());
  show(file);
  // `selectSite` refuses the sites that have no address.
  EXPECT_FALSE(pane_->selectSite(0));
  EXPECT_FALSE(pane_->selectSite(4));
  ASSERT_TRUE(pane_->selectSite(2));
  pane_->searchLyricDown();
  // Exactly one URL was opened, and it was opened through the desktop.
  const QStringList opened = desktop_.targets(RecordingDesktop::Action::OpenURL);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(QUrl(opened.first()).toEncoded(),
            QByteArray("https://search.azlyrics.com/search.php?q=First%20Artist%20Second%20"
                       "Artist+01%20Intro"));

  // Without a file nothing opens.
  show(nullptr);
  // With no file shown, the search records no further desktop call.
  pane_->searchLyricDown();
  EXPECT_EQ(desktop_.calls().size(), 1);
}

TEST_F(LyricsPaneTest, AlignmentIsRestoredAndRemembered) {
  // Alignment segment 1 means centred text and is the stored default. Clicking segment 2
  // right-aligns the text and stores 2, and a new controller starts on the stored segment.
  EXPECT_EQ(pane_->selectedAlignSegment(), 1);
  EXPECT_EQ(pane_->txtContent()->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
  EXPECT_EQ(UserDefaults::standard().integerForKey(VXLyricsViewController::LyricAligenKey), 1);
  pane_->alignSegment(2)->click();
  EXPECT_EQ(UserDefaults::standard().integerForKey(VXLyricsViewController::LyricAligenKey), 2);
  EXPECT_EQ(pane_->txtContent()->document()->defaultTextOption().alignment(), Qt::AlignRight);
  VXLyricsViewController again;
  EXPECT_EQ(again.selectedAlignSegment(), 2);
}

// What each serialize pass leaves in the file, and the status it leaves.
TEST_F(LyricsPaneTest, SerializeWritesEditsAndKeepsWhatWasNotEdited) {
  QMKAudioFilePtr bare = load(QStringLiteral("mp3/notag.mp3"));
  QMKAudioFilePtr crlf = load(QStringLiteral("mp3/id3v24.mp3"));
  // The text mixes CRLF, a no-break space and U+2028, which reading back from a QTextEdit could
  // change. The test shows they survive when the text is shown but not edited.
  const QString odd = QStringLiteral("line one\r\nline\u00A0two\u2028three");
  crlf->setLyric(odd);
  // The status is reset after `setLyric` so that any later Modified can only come from the pane.
  crlf->setStatus(QMKAudioFile::AsOnDisk);

  show(bare);
  EXPECT_EQ(pane_->txtContent()->toPlainText(), QString());
  show(crlf);
  // The bare file had no lyric. After one pass it holds an empty but non-null string, and its
  // status is still AsOnDisk.
  EXPECT_FALSE(bare->lyric().isNull());
  EXPECT_EQ(bare->lyric(), QString());
  EXPECT_EQ(bare->status(), QMKAudioFile::AsOnDisk);

  // Shown but not edited: the exact text stays, line breaks and spaces included.
  show(bare);
  EXPECT_EQ(crlf->lyric(), odd);
  EXPECT_EQ(crlf->status(), QMKAudioFile::AsOnDisk);

  // An edit marks the file modified, and the next pass stores the text.
  pane_->txtContent()->setFocus();
  // Typing marks the file Modified at once, while the text itself is stored only on the next
  // `show`.
  QTest::keyClicks(pane_->txtContent(), QStringLiteral("la la"));
  EXPECT_EQ(bare->status(), QMKAudioFile::Modified);
  show(crlf);
  EXPECT_EQ(bare->lyric(), QStringLiteral("la la"));
}

TEST_F(LyricsPaneTest, ApplyToAllCopiesOrRemovesTheLyrics) {
  QMKAudioFilePtr a = load(QStringLiteral("mp3/id3v24.mp3"), QStringLiteral("a.mp3"));
  QMKAudioFilePtr b = load(QStringLiteral("mp3/notag.mp3"), QStringLiteral("b.mp3"));
  QMKAudioFilePtr c = load(QStringLiteral("flac/xiph.flac"), QStringLiteral("c.flac"));
  show(nullptr);
  // Apply-to-all is disabled while no file is shown.
  EXPECT_FALSE(pane_->chkApplyAll()->isEnabled());
  show(a);
  EXPECT_TRUE(pane_->chkApplyAll()->isEnabled());
  // No items are offered until the box is checked.
  EXPECT_TRUE(pane_->getApplyAllItems().isEmpty());
  pane_->chkApplyAll()->click();
  // Applying copies a's lyric to b and c and flags each of them as `encodingChanged`.
  VXApplyAllHelper::applyItems(pane_->getApplyAllItems(), host_.list);
  for (const auto &f : {b, c}) {
    EXPECT_EQ(f->lyric(), QStringLiteral("First line\nSecond line"));
    EXPECT_TRUE(f->encodingChanged());
  }

  show(b);
  EXPECT_FALSE(pane_->chkApplyAll()->isChecked());
  // Clearing b's lyric and then checking the box gives one item with no string. Applying it makes
  // every listed file's lyric null, including a's.
  b->setLyric(QString());
  pane_->chkApplyAll()->click();
  const VXApplyAllItems items = pane_->getApplyAllItems();
  ASSERT_EQ(items.size(), 1);
  EXPECT_FALSE(items.first().string.has_value());
  VXApplyAllHelper::applyItems(items, host_.list);
  for (const auto &f : {a, b, c}) EXPECT_TRUE(f->lyric().isNull());
}
