/*
 * Drives the two tag-field panes, the additional and the advanced one, against copied audio
 * fixtures. It checks what the panes show, what edits write back through a save, how the rating
 * combo maps stars to each format's stored scale, and what apply-all records carry. The fixture
 * builds both panes fresh for each test, attaches them to a shared EditorTestHost and shows them.
 * show() puts a file into the host's list and selection and flushes it into both panes, and save()
 * serializes both panes before saving in place. Prompts go to a ScriptedPrompter, and any error it
 * recorded fails the test at teardown.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "EditorTestHost.h"
#include "editing/VXAdditinalTagsViewCtl.h"
#include "editing/VXAdvancedTagsViewCtl.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXRatingScale.h"
#include "platform/NotificationCenter.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXItemsListCustomMgr.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKLegacyEncoding.h"

namespace {

// Replaces the whole text by selecting all before typing, so the old value never prefixes the new
// one. An empty text is sent as a single Backspace that deletes the selection, because keyClicks
// with an empty string sends no key at all.
void type(QLineEdit *edit, const QString &text) {
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Backspace);
  else
    QTest::keyClicks(edit, text);
}

// Picks an item of a combo box's list as a user does (the list's activation).
void pick(QComboBox *combo, int index) {
  combo->setCurrentIndex(index);
  // Emitting activated as well is needed because setCurrentIndex alone does not emit it; the
  // rating tests expect a pick to mark the file modified, as a user's choice does.
  emit combo->activated(index);
}

QStringList keysOf(const VXApplyAllItems &items) {
  QStringList out;
  for (const auto &i : items) out << i.mapKey;
  return out;
}

QString valueOf(const VXApplyAllItems &items, const QString &key) {
  for (const auto &i : items)
    if (i.mapKey == key && i.string) return std::get<QString>(*i.string);
  return QStringLiteral("<none>");
}

}  // namespace

class TagFieldsPaneTest : public ::testing::Test {
 protected:
  // The prompter is installed and the encoding, custom lists and save-all tip setting are reset
  // before the panes are built, so every test starts the panes from the same settings. With the
  // tip off, an apply-all click raises no alert that the prompter would need an answer for.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    scoped_ = std::make_unique<ScopedPrompter>(&prompter_);
    QMKLegacyEncoding::setCurrent(QString());
    VXItemsListCustomMgr::sharedMgr().reload();
    UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
    additional_ = std::make_unique<VXAdditinalTagsViewCtl>();
    advanced_ = std::make_unique<VXAdvancedTagsViewCtl>();
    for (VXTagFieldsPane *p : panes()) {
      p->setMainCtl(&host_);
      p->show();
    }
  }
  // The panes are destroyed while the prompter scope is still alive, so anything they prompt while
  // closing still reaches prompter_. Only after that does the test fail if the prompter recorded
  // any error.
  void TearDown() override {
    additional_.reset();
    advanced_.reset();
    scoped_.reset();
    EXPECT_EQ(prompter_.errors(), QStringList());
  }
  QList<VXTagFieldsPane *> panes() const { return {additional_.get(), advanced_.get()}; }

  // A fresh counter prefix makes each copy distinct, so loading the same fixture twice in one test
  // yields two separate files; e.g. the third copy of mp3/notag.mp3 is named 3-notag.mp3.
  QMKAudioFilePtr load(const QString &fixture) {
    const QString path = qmktest::copyFixture(
        fixture, dir_, QString::number(++copies_) + "-" + fixture.section('/', -1));
    QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    EXPECT_TRUE(file) << qPrintable(fixture);
    return file;
  }
  // Opens a new object on the same path, so checks see what reached the disk rather than the
  // edited object's memory.
  QMKAudioFilePtr reread(const QMKAudioFilePtr &file) {
    return QMKAudioFileMgr::createAudioFileWithPath(file->filePath(), true);
  }
  // A null file is not added to the list but still becomes the selection and is flushed, which
  // empties the panes. The contains check keeps a file shown twice from being listed twice.
  void show(const QMKAudioFilePtr &file) {
    if (file && !host_.list.contains(file)) host_.list << file;
    host_.selected = file;
    for (VXTagFieldsPane *p : panes()) p->flushWithAudioItem(file);
  }
  // Writes the panes into the file and saves it in place.
  void save(const QMKAudioFilePtr &file) {
    for (VXTagFieldsPane *p : panes()) p->serializeToAudioItem();
    QMKError error;
    ASSERT_TRUE(file->saveNew(file->filePath(), &error)) << qPrintable(error.message);
  }

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  // Held through a pointer so TearDown can end the prompter scope at a chosen point.
  std::unique_ptr<ScopedPrompter> scoped_;
  EditorTestHost host_;
  std::unique_ptr<VXAdditinalTagsViewCtl> additional_;
  std::unique_ptr<VXAdvancedTagsViewCtl> advanced_;
  int copies_ = 0;
};

// Each case lists only the fields it checks. An empty expected value means the fixture lacks that
// tag, and a Rating of "0" is the blank entry.
TEST_F(TagFieldsPaneTest, ShowsTheFixturesValues) {
  struct Case {
    const char *fixture;
    QMap<QString, QString> additional;
    QMap<QString, QString> advanced;
  };
  const QList<Case> cases = {
      {"mp3/id3v24.mp3",
       {{"ISRC", "USQM12100001"},
        {"InitialKey", "Am"},
        {"MediaType", "CD"},
        {"EncodedBy", "Encoder Person"},
        {"Mood", "Calm"},
        {"Description", "Subtitle Text"},
        {"Catalog", "QM-0001"},
        {"ARRANGER", "Ari Arranger"},
        {"MIXER", "Max Mixer"},
        {"DJMIXER", "Dee Jay"},
        {"PartOfCompilation", "1"},
        {"Rating", "4"}},  // POPM 196
       {{"SortTitle", "Title, Rich"},
        {"SortArtist", "One, Artist"},
        {"ArtistURL", "https://example.com/artist"},
        {"Podcast", ""}}},
      {"flac/xiph.flac",
       {{"Mood", "Calm"}, {"Catalog", "CAT-FLAC"}, {"PRODUCER", "FLAC Producer"}, {"Rating", "0"}},
       {{"SortTitle", ""}}},
      {"m4a/items.m4a",
       {{"Catalog", "CAT-M4A"}, {"PartOfCompilation", "1"}, {"Rating", "4"}},
       {{"Podcast", "1"}, {"SortArtist", "Artist, M4A"}}},
      {"mp3/notag.mp3", {{"ISRC", ""}, {"Rating", "0"}, {"PartOfCompilation", ""}}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    show(load(QLatin1String(c.fixture)));
    for (auto it = c.additional.begin(); it != c.additional.end(); ++it)
      EXPECT_EQ(additional_->text(it.key()), it.value()) << qPrintable(it.key());
    for (auto it = c.advanced.begin(); it != c.advanced.end(); ++it)
      EXPECT_EQ(advanced_->text(it.key()), it.value()) << qPrintable(it.key());
    // Once a file is shown, every apply-all box starts unticked but enabled.
    for (VXTagFieldsPane *p : panes())
      for (QCheckBox *chk : p->applyAllChks()) {
        EXPECT_FALSE(chk->isChecked());
        EXPECT_TRUE(chk->isEnabled());
      }
  }
  // With no file, text fields fall back to empty and the rating to zero stars.
  show(nullptr);
  EXPECT_EQ(additional_->text("ISRC"), "");
  EXPECT_EQ(additional_->text("Rating"), "0");
}

TEST_F(TagFieldsPaneTest, EditsAreWrittenBackThroughASave) {
  for (const char *fixture :
       {"mp3/id3v24.mp3", "flac/xiph.flac", "m4a/items.m4a", "ogg/vorbis.ogg"}) {
    SCOPED_TRACE(fixture);
    QMKAudioFilePtr file = load(QLatin1String(fixture));
    show(file);
    type(additional_->lineEdit("ISRC"), "GBXYZ2400001");
    // The status changes on the first typed key, before any save.
    EXPECT_EQ(file->status(), QMKAudioFile::Modified);
    // Typing writes the whole pane at once.
    EXPECT_EQ(file->dicReadInfo().text("ISRC"), "GBXYZ2400001");
    type(additional_->lineEdit("Conductor"), "Solti");
    type(additional_->lineEdit("Mood"), "Groovy");
    additional_->textEdit("Description")->setPlainText("Two\nlines");
    // Clicking only when ticked clears the compilation flag whatever the fixture held, so the
    // re-read value is "" in every format; the Podcast box is forced on the same way.
    if (additional_->valueChk("PartOfCompilation")->isChecked())
      additional_->valueChk("PartOfCompilation")->click();
    // Index 0 is the blank entry, so index 5 is five stars and the re-read pane shows "5".
    pick(additional_->combo("Rating"), 5);
    if (!advanced_->valueChk("Podcast")->isChecked()) advanced_->valueChk("Podcast")->click();
    type(advanced_->lineEdit("SortAlbum"), "Album, The");
    save(file);

    QMKAudioFilePtr back = reread(file);
    show(back);
    const QMap<QString, QString> expected = {
        {"ISRC", "GBXYZ2400001"},      {"Conductor", "Solti"},    {"Mood", "Groovy"},
        {"Description", "Two\nlines"}, {"PartOfCompilation", ""}, {"Rating", "5"}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
      EXPECT_EQ(additional_->text(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_EQ(advanced_->text("Podcast"), "1");
    EXPECT_EQ(advanced_->text("SortAlbum"), "Album, The");
  }
}

TEST_F(TagFieldsPaneTest, RatingKeepsTheStoredValueUntilAStarIsPicked) {
  // The two POPM frames of the fixture survive a save that does not touch the rating.
  QMKAudioFilePtr file = load("mp3/id3v24.mp3");
  show(file);
  EXPECT_EQ(additional_->text("Rating"), "4");
  additional_->combo("Rating")->showPopup();  // opening the list marks the file modified
  additional_->combo("Rating")->hidePopup();
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);
  type(additional_->lineEdit("ISRC"), "X");
  (void)additional_->getApplyAllItems();  // forced write
  // The list was opened but no star picked, so the forced write keeps the stored 196 rather than
  // rewriting it from the four stars shown.
  EXPECT_EQ(file->rating(), "196");
  save(file);
  EXPECT_EQ(reread(file)->rating(), "196");

  // Values no star shows stay as they are too; absent stays absent.
  struct Stored {
    const char *fixture;
    QString value;
    const char *stars;
  };
  // Each case stores a value, checks the stars the combo shows for it, then checks that a forced
  // write leaves the stored text unchanged; e.g. "7" on the MP3 shows one star yet stays "7", and
  // "300" shows none.
  const QList<Stored> odd = {{"mp3/notag.mp3", "7", "1"},      {"mp3/notag.mp3", "300", "0"},
                             {"ogg/vorbis.ogg", "7", "0"},     {"ogg/vorbis.ogg", "-1", "0"},
                             {"ogg/vorbis.ogg", "abc", "0"},   {"ogg/vorbis.ogg", "3", "3"},
                             {"mp3/notag.mp3", QString(), "0"}};
  for (const Stored &s : odd) {
    SCOPED_TRACE(qPrintable(QLatin1String(s.fixture) + " " + s.value));
    QMKAudioFilePtr f = load(QLatin1String(s.fixture));
    f->dicReadInfo().setText("Rating", s.value);
    // The null case removes the key after setting it, so the rating is absent rather than stored.
    if (s.value.isNull()) f->dicReadInfo().remove("Rating");
    show(f);
    EXPECT_EQ(additional_->text("Rating"), s.stars);
    // Marked modified by hand, since no field was edited before the forced write.
    f->setStatus(QMKAudioFile::Modified);
    additional_->forceSerializeToAudioItem();
    EXPECT_EQ(f->rating(), s.value);
  }
}

// The stored lists give the value written for blank and 1 to 5 stars: MP3 and WAV use the 0 to 255
// values listed (four stars is 196), OGG and APE the star count itself.
TEST_F(TagFieldsPaneTest, PickedStarsUseTheFormatsScaleAndReadBack) {
  struct Case {
    const char *fixture;
    QStringList stored;  // for blank, 1 .. 5 stars
  };
  const QList<Case> cases = {
      {"mp3/notag.mp3", {"0", "1", "64", "128", "196", "255"}},
      {"wav/notag.wav", {"0", "1", "64", "128", "196", "255"}},
      {"ogg/vorbis.ogg", {"0", "1", "2", "3", "4", "5"}},
      {"ape/notag.ape", {"0", "1", "2", "3", "4", "5"}},
  };
  for (const Case &c : cases) {
    for (int stars = 1; stars <= 5; ++stars) {
      SCOPED_TRACE(
          qPrintable(QStringLiteral("%1 %2 stars").arg(QLatin1String(c.fixture)).arg(stars)));
      QMKAudioFilePtr file = load(QLatin1String(c.fixture));
      show(file);
      pick(additional_->combo("Rating"), stars);
      EXPECT_EQ(file->status(), QMKAudioFile::Modified);
      save(file);
      // Checked on the saved object, on a re-read one, and in the pane again; e.g. 3 stars on
      // wav/notag.wav is stored as "128" and shows "3" after reading back.
      EXPECT_EQ(file->rating(), c.stored.at(stars));
      QMKAudioFilePtr back = reread(file);
      EXPECT_EQ(back->rating(), c.stored.at(stars));
      show(back);
      EXPECT_EQ(additional_->text("Rating"), QString::number(stars));
    }
    // The loop never picks blank, so its stored value is checked straight against the scale helper
    // on a fresh copy.
    QMKAudioFilePtr file = load(QLatin1String(c.fixture));
    EXPECT_EQ(VXRatingScale::storedValueForStars(*file, 0), c.stored.at(0));
  }
}

TEST_F(TagFieldsPaneTest, ApplyAllRecordsCarryTheStoredValues) {
  QMKAudioFilePtr file = load("mp3/id3v24.mp3");
  show(file);
  // Without a ticked box: no records, but the fields are in the file, absent ones as "".
  EXPECT_TRUE(additional_->getApplyAllItems().isEmpty());
  EXPECT_TRUE(advanced_->getApplyAllItems().isEmpty());
  EXPECT_EQ(file->dicReadInfo().text("Conductor"), "");
  EXPECT_FALSE(file->dicReadInfo().text("Conductor").isNull());
  EXPECT_EQ(file->podcast(), "");

  type(additional_->lineEdit("Conductor"), "Solti");
  pick(additional_->combo("Rating"), 2);
  // Ticked out of record order: records come in the pane's order.
  for (const char *key : {"Rating", "Mood", "Conductor", "PartOfCompilation", "Description"})
    additional_->applyAllChk(QLatin1String(key))->click();
  for (const char *key : {"SortTitle", "BuyCDURL", "Podcast"})
    advanced_->applyAllChk(QLatin1String(key))->click();

  const VXApplyAllItems add = additional_->getApplyAllItems();
  // A ticked field that was not edited carries the file's current value, e.g. Description gives
  // the fixture's "Subtitle Text".
  EXPECT_EQ(keysOf(add),
            QStringList({"Conductor", "PartOfCompilation", "Description", "Rating", "Mood"}));
  EXPECT_EQ(valueOf(add, "Conductor"), "Solti");
  EXPECT_EQ(valueOf(add, "PartOfCompilation"), "1");
  EXPECT_EQ(valueOf(add, "Description"), "Subtitle Text");
  EXPECT_EQ(valueOf(add, "Mood"), "Calm");
  EXPECT_EQ(valueOf(add, "Rating"), "2");  // stars; each file stores them in its own scale
  const VXApplyAllItems adv = advanced_->getApplyAllItems();
  EXPECT_EQ(keysOf(adv), QStringList({"Podcast", "BuyCDURL", "SortTitle"}));
  EXPECT_EQ(valueOf(adv, "Podcast"), "");
  EXPECT_EQ(valueOf(adv, "SortTitle"), "Title, Rich");

  // Applied over a list of several formats.
  QMKAudioFilePtr ogg = load("ogg/vorbis.ogg");
  QMKAudioFilePtr m4a = load("m4a/items.m4a");
  host_.list << ogg << m4a;
  // The edited MP3 is already in the host's list from show(), so the apply covers three formats.
  // Two stars becomes "64" on the MP3 and "2" on OGG and M4A.
  VXApplyAllHelper::applyItems(add + adv, host_.list);
  const QMap<QMKAudioFile *, QString> rating = {
      {file.get(), "64"}, {ogg.get(), "2"}, {m4a.get(), "2"}};
  for (const auto &f : host_.list) {
    EXPECT_EQ(f->rating(), rating.value(f.get()));
    EXPECT_EQ(f->conductor(), "Solti");
    EXPECT_EQ(f->sortTitle(), "Title, Rich");
    EXPECT_EQ(f->mood(), "Calm");
    EXPECT_TRUE(f->encodingChanged());
  }
}

// The test expects "200" to count as four stars already and be kept, while "10" is at another
// level and is rewritten to the four-star value "196".
TEST_F(TagFieldsPaneTest, AFileAlreadyAtTheAppliedStarsKeepsItsOwnValue) {
  QMKAudioFilePtr a = load("mp3/notag.mp3");
  QMKAudioFilePtr b = load("mp3/notag.mp3");
  a->setRating("200");
  b->setRating("10");
  VXApplyAllHelper::applyItems({VXApplyAllItem::stars("Rating", 4)}, {a, b});
  EXPECT_EQ(a->rating(), "200");
  EXPECT_EQ(b->rating(), "196");
}

// With no file every box is disabled; the counts fix how many apply-all boxes each pane has.
TEST_F(TagFieldsPaneTest, BoxesFollowTheListAndTheTipShowsOnce) {
  show(nullptr);
  for (VXTagFieldsPane *p : panes())
    for (QCheckBox *chk : p->applyAllChks()) EXPECT_FALSE(chk->isEnabled());
  EXPECT_EQ(additional_->applyAllChks().size(), 22);
  EXPECT_EQ(advanced_->applyAllChks().size(), 15);

  // Removing the stored setting brings the save-all tip back; the first click raises it, and the
  // second click must raise nothing.
  UserDefaults::standard().removeObjectForKey(VXBaseTabItemViewCtl::ShowSaveAllTipKey);
  show(load("mp3/notag.mp3"));
  prompter_.answerAlert(0, true);
  advanced_->applyAllChk("Podcast")->click();
  additional_->applyAllChk("ISRC")->click();  // not shown again
  ASSERT_EQ(prompter_.prompts().size(), 1);
  EXPECT_EQ(prompter_.prompts().first().alert.messageText, "Important!");
}

// A change notification reloads a combo only when its list name matches, so "genre" leaves Mood as
// it was; the reload keeps the shown value.
TEST_F(TagFieldsPaneTest, MoodAndMediaKindOfferTheCustomLists) {
  auto &mgr = VXItemsListCustomMgr::sharedMgr();
  auto items = [](QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  };
  EXPECT_EQ(items(additional_->combo("Mood")), VXItemsListCustomMgr::defaultMoods());
  EXPECT_EQ(items(additional_->combo("MediaType")), VXItemsListCustomMgr::defaultMediaKinds());

  show(load("mp3/id3v24.mp3"));
  const QStringList moods = {"Mellow", "Loud"};
  const QStringList kinds = {"Vinyl"};
  mgr.setAryMood(moods);
  mgr.setAryMediaKind(kinds);
  auto post = [](const char *list) {
    NotificationCenter::defaultCenter().post(VXCustomListItemsChangedNotification, nullptr,
                                             {{VXCustomListNotiUInfoKey, QString(list)}});
    // Draining lets any queued handling of the notification run before the combos are read.
    qmktest::drainEvents();
  };
  post("genre");
  EXPECT_EQ(items(additional_->combo("Mood")), VXItemsListCustomMgr::defaultMoods());
  post("mood");
  EXPECT_EQ(items(additional_->combo("Mood")), moods);
  EXPECT_EQ(additional_->text("Mood"), "Calm");  // the shown value stays
  EXPECT_EQ(items(additional_->combo("MediaType")), VXItemsListCustomMgr::defaultMediaKinds());
  post("mediakind");
  EXPECT_EQ(items(additional_->combo("MediaType")), kinds);
  EXPECT_EQ(additional_->text("MediaType"), "CD");
  // Reloading puts the shared manager back to its stored lists, so the custom moods and kinds set
  // here do not stay in memory after the test.
  mgr.reload();
}
