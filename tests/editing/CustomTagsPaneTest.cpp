/*
 * Drives the custom tags pane through its own buttons and input sheet, using copies of fixture
 * files. The tests cover listing, the key rules of each tag format, adding, changing and removing
 * tags, web-link tags, how the input follows the table selection, and apply-to-all ticks. The
 * fixture installs a scripted prompter, a recording desktop and a test host. SetUp turns off the
 * save-all tip so that ticking rows raises no alert. TearDown fails the test if the prompter
 * recorded any error or if a queued answer was never used. Edits are saved and then read back from
 * disk, which shows they reached the file.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "EditorTestHost.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXCustomTagsViewCtl.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

// Alert text expected when Done is pressed with an empty key.
const QString kRequired = QStringLiteral("The \"Tag Key\" is required!");

// Builds the alert shown when a key clashes with a tag the format already maps to a standard
// field; the test compares this text exactly.
QString conflict(const QString &key) {
  return QStringLiteral(
             "The \"Tag Key\" you input \"%1\" is confict with standardized tags,Please enter a "
             "new \"Tag Key\"!")
      .arg(key);
}

}  // namespace

class CustomTagsPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every copied fixture goes into this temporary folder, which is removed with the fixture.
    ASSERT_TRUE(dir_.isValid());
    scoped_ = std::make_unique<ScopedPrompter>(&prompter_);
    Desktop::setShared(&desktop_);
    UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
    pane_ = std::make_unique<VXCustomTagsViewCtl>();
    pane_->setMainCtl(&host_);
    // The pane is shown so that isVisible on the input sheet gives a real answer; a widget inside
    // a hidden window never reports itself visible.
    pane_->show();
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp. The pane goes first, while the shared desktop
    // and prompter it may use are still installed.
    pane_.reset();
    Desktop::setShared(nullptr);
    scoped_.reset();
    // Any error the prompter recorded, or any queued answer left unused, fails the test.
    EXPECT_EQ(prompter_.errors(), QStringList());
    EXPECT_EQ(prompter_.pendingAnswers(), 0);
  }

  QMKAudioFilePtr load(const QString &fixture) {
    // Each copy gets a counter prefix, such as "1-notag.mp3" and then "2-notag.mp3". Loading the
    // same fixture twice therefore gives two separate files on disk.
    const QString path = qmktest::copyFixture(
        fixture, dir_, QString::number(++copies_) + "-" + fixture.section('/', -1));
    QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    EXPECT_TRUE(file) << qPrintable(fixture);
    return file;
  }
  QMKAudioFilePtr reread(const QMKAudioFilePtr &file) {
    // Builds a fresh object from the file on disk, separate from the edited one, so the checks see
    // only what was saved.
    return QMKAudioFileMgr::createAudioFileWithPath(file->filePath(), true);
  }
  void show(const QMKAudioFilePtr &file) {
    // A null file is shown without being added to the list.
    if (file && !host_.list.contains(file)) host_.list << file;
    host_.selected = file;
    pane_->flushWithAudioItem(file);
  }
  // Adds a tag through the input as a user does; answers an alert when one is expected.
  void add(const QString &key, const QString &value, int type = 0) {
    // Add opens the input sheet empty, with the key editable. Done then runs the pane's checks:
    // the tag is either stored and the sheet closed, or an alert is raised and the sheet stays
    // open.
    pane_->btnAddTag()->click();
    VXInputCustomTagViewCtl *input = pane_->inputCtl();
    ASSERT_TRUE(input && input->isVisible());
    input->lblTagKey()->setText(key);
    input->txtViewValue()->setPlainText(value);
    // Index 0 is left alone, so the sheet keeps its current type. Index 1 picks the web-link type,
    // as in the mp3 web-link test.
    if (type) input->pbtnType()->setCurrentIndex(type);
    input->btnDone()->click();
  }
  // Gives each row as "key=value (type)" from columns 0 to 2; column 3 holds the tick.
  QStringList tableRows() const {
    QStringList out;
    QTableWidget *t = pane_->tableView();
    for (int r = 0; r < t->rowCount(); ++r)
      out << t->item(r, 0)->text() + "=" + t->item(r, 1)->text() + " (" + t->item(r, 2)->text() +
                 ")";
    return out;
  }
  void save(const QMKAudioFilePtr &file) {
    QMKError error;
    // Saves in place at the file's own path, and prints the error message if the save fails.
    ASSERT_TRUE(file->saveNew(file->filePath(), &error)) << qPrintable(error.message);
  }

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  std::unique_ptr<ScopedPrompter> scoped_;
  RecordingDesktop desktop_;
  EditorTestHost host_;
  std::unique_ptr<VXCustomTagsViewCtl> pane_;
  int copies_ = 0;
};

TEST_F(CustomTagsPaneTest, ListsPlainTagsThenWebLinksEachSortedByKey) {
  QMKAudioFilePtr file = load("mp3/notag.mp3");
  file->dicCustomTags().insert("b", "bee");
  file->dicCustomTags().insert("A", "ay");
  file->dicCustomTags().insert("gone", "");  // emptied: deleted at the next save
  file->dicURLCustomTags().insert("a", "https://example.org/a");
  show(file);
  // aryKeys prefixes each key with 0 for plain text or 1 for a web link, and lists plain tags
  // first. The tag with an empty value is not listed at all.
  EXPECT_EQ(pane_->aryKeys(), QStringList({"0_A", "0_b", "1_a"}));
  EXPECT_EQ(tableRows(), QStringList({"A=ay (Normal Text)", "b=bee (Normal Text)",
                                      "a=https://example.org/a (Web Url)"}));
  // The four column identifiers match the key, value, type and tick columns, in that order.
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(VXCustomTagsViewCtl::columnIdentifier(c),
              QStringList({"tagkey", "tagvalue", "tagtype", "tagcheck"}).at(c));

  // A fixture's own custom tags.
  show(load("mp3/id3v24.mp3"));
  EXPECT_TRUE(pane_->aryKeys().contains("0_My Custom"));
  EXPECT_TRUE(pane_->btnAddTag()->isEnabled());
  // With no file shown, the list is empty and Add is disabled.
  show(nullptr);
  EXPECT_TRUE(pane_->aryKeys().isEmpty());
  EXPECT_FALSE(pane_->btnAddTag()->isEnabled());
}

TEST_F(CustomTagsPaneTest, InputRefusesKeysTheFormatCannotTake) {
  struct Case {
    const char *fixture;
    QString key;
    QString alert;  // empty: accepted
  };
  // Builds the alert for a key that the file's tag format cannot store; the rule text differs by
  // format.
  auto unstorable = [](const QString &key, const char *rule) {
    return QStringLiteral("The \"Tag Key\" \"%1\" cannot be stored in this file: %2")
        .arg(key, QLatin1String(rule));
  };
  const char *xiphRule = "use printable ASCII characters other than \"=\".";
  const char *apeRule =
      "use 2 to 255 printable ASCII characters; ID3, TAG, OggS and MP+ are reserved.";
  const char *mp4Rule = "use a name of four characters, or ----:mean:name.";
  // The MP3 cases treat "TIT2" and "CATALOGNUMBER" as clashes, but accept the lower-case "tit2"
  // and the name "TITLE". Vorbis refuses standard names in any case, plus "=" and non-ASCII
  // characters. FLAC also refuses ID3v2 frame IDs. APE needs 2 to 255 printable ASCII characters
  // and refuses reserved names in any case, such as "oggs". MP4 takes four characters or a full
  // "----:mean:name".
  const QList<Case> cases = {
      {"mp3/notag.mp3", "", kRequired},
      {"mp3/notag.mp3", "TIT2", conflict("TIT2")},
      {"mp3/notag.mp3", "tit2", ""},
      {"mp3/notag.mp3", "TITLE", ""},
      {"mp3/notag.mp3", "CATALOGNUMBER", conflict("CATALOGNUMBER")},  // read as the catalogue
      {"mp3/notag.mp3", "Ünïcode = fine", ""},
      {"ogg/vorbis.ogg", "TITLE", conflict("TITLE")},
      {"ogg/vorbis.ogg", "title", conflict("title")},
      {"ogg/vorbis.ogg", "TIT2", ""},
      {"ogg/vorbis.ogg", "A=B", unstorable("A=B", xiphRule)},
      {"ogg/vorbis.ogg", "CAFÉ", unstorable("CAFÉ", xiphRule)},
      {"ogg/vorbis.ogg", "MY KEY", ""},
      {"flac/notag.flac", "Album", conflict("Album")},
      {"flac/notag.flac", "TALB", conflict("TALB")},  // its ID3v2 tag is written too
      {"flac/notag.flac", "x\ty", unstorable("x\ty", xiphRule)},
      {"ape/notag.ape", "artist", conflict("artist")},
      {"ape/notag.ape", "X", unstorable("X", apeRule)},
      {"ape/notag.ape", "oggs", unstorable("oggs", apeRule)},
      {"ape/notag.ape", QString(256, 'K'), unstorable(QString(256, 'K'), apeRule)},
      {"ape/notag.ape", "MY KEY", ""},
      {"m4a/notag.m4a", "\u00A9nam", conflict("\u00A9nam")},
      {"m4a/notag.m4a", "abcd", ""},
      {"m4a/notag.m4a", "MYKEY", unstorable("MYKEY", mp4Rule)},
      {"m4a/notag.m4a", "----:x", unstorable("----:x", mp4Rule)},
      {"m4a/notag.m4a", "----:com.example:MYKEY", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(qPrintable(QLatin1String(c.fixture) + " " + c.key));
    QMKAudioFilePtr file = load(QLatin1String(c.fixture));
    show(file);
    // Keeping the tags from before the attempt lets a refused key be shown to change nothing.
    const QMKCustomTags before = file->dicCustomTags();
    // Clears the prompts from earlier cases, so each case counts only its own alert.
    prompter_.clear();
    // A refused key raises exactly one alert with a single OK button, answered here with button 0.
    if (!c.alert.isEmpty()) prompter_.answerAlert(0);
    add(c.key, "value");
    if (c.alert.isEmpty()) {
      EXPECT_TRUE(prompter_.prompts().isEmpty());
      EXPECT_EQ(file->dicCustomTags().value(c.key), "value");
      // An accepted key marks the file modified straight away, without a save.
      EXPECT_EQ(file->status(), QMKAudioFile::Modified);
      EXPECT_FALSE(pane_->isInputShown());
    } else {
      ASSERT_EQ(prompter_.prompts().size(), 1);
      EXPECT_EQ(prompter_.prompts().first().alert.messageText, c.alert);
      EXPECT_EQ(prompter_.prompts().first().alert.buttons, QStringList({"OK"}));
      EXPECT_EQ(file->dicCustomTags(), before);
      EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);
      EXPECT_TRUE(pane_->isInputShown());  // the input stays open
      // The sheet stays open after a refusal, so it is cancelled to leave the pane ready for the
      // next case.
      pane_->inputCtl()->cancelClicked();
    }
  }
}

TEST_F(CustomTagsPaneTest, AddedChangedAndRemovedTagsReachTheFile) {
  struct Case {
    const char *fixture;
    QString key;
    QString existing;  // a tag of the fixture to remove
  };
  // Each key is in a form its format accepts. The ogg and m4a cases have no tag to remove, so they
  // only add one.
  const QList<Case> cases = {
      {"mp3/id3v24.mp3", "Mood Board", "My Custom"},
      {"flac/xiph.flac", "MOOD BOARD", "MY FIELD"},
      {"ogg/vorbis.ogg", "MOOD BOARD", QString()},
      {"ape/tagged.ape", "MOOD BOARD", "APE CUSTOM"},
      {"m4a/notag.m4a", "----:com.example:Mood Board", QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    QMKAudioFilePtr file = load(QLatin1String(c.fixture));
    show(file);
    // The value holds a newline, so every format must keep a multi-line value through a save and a
    // reread.
    add(c.key, "first line\nsecond line");
    if (!c.existing.isEmpty()) {
      ASSERT_TRUE(pane_->aryKeys().contains("0_" + c.existing));
      // aryKeys is in row order, so the index of the "0_" key is also its table row.
      pane_->tableView()->selectRow(int(pane_->aryKeys().indexOf("0_" + c.existing)));
      pane_->btnRemoveTag()->click();
      EXPECT_FALSE(pane_->aryKeys().contains("0_" + c.existing));
    }
    save(file);
    QMKAudioFilePtr back = reread(file);
    EXPECT_EQ(back->dicCustomTags().value(c.key), "first line\nsecond line");
    if (!c.existing.isEmpty()) {
      // The removed tag is gone from the saved file, not just hidden in the pane.
      EXPECT_FALSE(back->dicCustomTags().contains(c.existing));
    }
  }
}

TEST_F(CustomTagsPaneTest, WebLinksOnlyWhereID3v2TagsAreWritten) {
  QMKAudioFilePtr flac = load("flac/notag.flac");
  show(flac);
  // For FLAC the type chooser is disabled, so the URL is stored as a plain tag.
  add("HOME", "https://example.org/");
  EXPECT_FALSE(pane_->inputCtl()->pbtnType()->isEnabled());
  EXPECT_EQ(flac->dicCustomTags().value("HOME"), "https://example.org/");
  EXPECT_TRUE(flac->dicURLCustomTags().isEmpty());

  QMKAudioFilePtr mp3 = load("mp3/notag.mp3");
  show(mp3);
  // Type index 1 picks the web-link kind for the mp3, and the value goes only into the URL tags.
  add("HOME", "https://example.org/", 1);
  EXPECT_TRUE(pane_->inputCtl()->pbtnType()->isEnabled());
  EXPECT_EQ(mp3->dicURLCustomTags().value("HOME"), "https://example.org/");
  EXPECT_FALSE(mp3->dicCustomTags().contains("HOME"));

  // Re-opened with the other type, the tag goes into the other kind; the old one stays.
  pane_->tableView()->selectRow(0);
  // Double-clicking the selected row opens it for editing. The key is read-only and the type is
  // preset to that of the existing tag.
  pane_->tableDoubleClicked();
  VXInputCustomTagViewCtl *input = pane_->inputCtl();
  ASSERT_TRUE(input->isVisible());
  EXPECT_TRUE(input->lblTagKey()->isReadOnly());
  EXPECT_EQ(input->pbtnType()->currentIndex(), 1);
  input->pbtnType()->setCurrentIndex(0);
  input->btnDone()->click();
  EXPECT_EQ(pane_->aryKeys(), QStringList({"0_HOME", "1_HOME"}));
  save(mp3);
  QMKAudioFilePtr back = reread(mp3);
  EXPECT_EQ(back->dicURLCustomTags().value("HOME"), "https://example.org/");
  // After the save, HOME is read back from both kinds with the same value.
  EXPECT_EQ(back->dicCustomTags().value("HOME"), "https://example.org/");

  input->helpClicked();
  // Help goes through the shared desktop, which records the URL it is asked to open.
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::OpenURL),
            QStringList({VXInputCustomTagViewCtl::helpURL().toString()}));
}

TEST_F(CustomTagsPaneTest, KeysThatIgnoreCaseChangeTheTagAlreadyThere) {
  QMKAudioFilePtr file = load("flac/xiph.flac");
  show(file);
  ASSERT_EQ(file->dicCustomTags().value("MY FIELD"), "flac custom");
  // Xiph keys match without regard to case, so "my field" updates the existing "MY FIELD" in place
  // and keeps its case.
  add("my field", "changed");
  EXPECT_EQ(file->dicCustomTags().value("MY FIELD"), "changed");
  EXPECT_FALSE(file->dicCustomTags().contains("my field"));
}

TEST_F(CustomTagsPaneTest, InputFollowsTheTableSelection) {
  QMKAudioFilePtr file = load("mp3/notag.mp3");
  file->dicCustomTags().insert("ONE", "1");
  file->dicCustomTags().insert("TWO", "2");
  show(file);
  pane_->tableView()->selectRow(0);
  pane_->tableDoubleClicked();
  VXInputCustomTagViewCtl *input = pane_->inputCtl();
  EXPECT_EQ(input->lblTagKey()->text(), "ONE");
  // While the sheet is open, selecting another row refills it with that row's key and value;
  // clearing the selection hides it.
  pane_->tableView()->selectRow(1);
  EXPECT_TRUE(input->isVisible());
  EXPECT_EQ(input->lblTagKey()->text(), "TWO");
  EXPECT_EQ(input->txtViewValue()->toPlainText(), "2");
  pane_->tableView()->clearSelection();
  EXPECT_FALSE(input->isVisible());

  // Add clears the input and lets the key be typed; Cancel closes it and changes nothing.
  pane_->btnAddTag()->click();
  EXPECT_TRUE(input->isVisible());
  EXPECT_EQ(input->lblTagKey()->text(), "");
  EXPECT_FALSE(input->lblTagKey()->isReadOnly());
  // Escape acts as Cancel on the sheet.
  QTest::keyClick(input, Qt::Key_Escape);
  EXPECT_FALSE(input->isVisible());
  EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);
}

TEST_F(CustomTagsPaneTest, TickedRowsApplyToEveryFile) {
  QMKAudioFilePtr a = load("mp3/notag.mp3");
  QMKAudioFilePtr b = load("mp3/notag.mp3");
  QMKAudioFilePtr c = load("ogg/vorbis.ogg");
  host_.list = {a, b, c};
  a->dicCustomTags().insert("LABEL CODE", "LC 0001");
  a->dicCustomTags().insert("UNTICKED", "x");
  a->dicURLCustomTags().insert("SHOP", "https://example.org/shop");
  show(a);
  // setRowChecked takes a row index, and a key's index in aryKeys is its row.
  pane_->setRowChecked(int(pane_->aryKeys().indexOf("0_LABEL CODE")), true);
  pane_->setRowChecked(int(pane_->aryKeys().indexOf("1_SHOP")), true);
  EXPECT_EQ(pane_->dicChecks().size(), 2);
  // Plain and web-link ticks are collected separately, one item per ticked row; the unticked row
  // gives no item.
  const VXApplyAllItems text = pane_->getApplyAllItems();
  const VXApplyAllItems links = pane_->getURLCusApplyAllItems();
  ASSERT_EQ(text.size(), 1);
  EXPECT_EQ(text.first().mapKey, "LABEL CODE");
  ASSERT_EQ(links.size(), 1);
  EXPECT_EQ(links.first().mapKey, "SHOP");

  // The last argument picks the URL kind. Each list is applied to its own store on all three
  // files, the ogg included.
  VXApplyAllHelper::applyCustomItems(text, host_.list, false);
  VXApplyAllHelper::applyCustomItems(links, host_.list, true);
  for (const auto &f : host_.list) {
    EXPECT_EQ(f->dicCustomTags().value("LABEL CODE"), "LC 0001");
    EXPECT_EQ(f->dicURLCustomTags().value("SHOP"), "https://example.org/shop");
  }
  // The unticked tag does not spread to the other files.
  EXPECT_FALSE(b->dicCustomTags().contains("UNTICKED"));

  // Showing a file unticks every row.
  show(b);
  EXPECT_TRUE(pane_->dicChecks().isEmpty());
  EXPECT_TRUE(pane_->getApplyAllItems().isEmpty());
}
