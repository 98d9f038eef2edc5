/*
 * Tests the main tag editor pane using copied fixtures. The tests cover how a file's values are
 * shown, how typed text is written back, and how track and disc numbers are split and composed in
 * the number format. They also cover auto-numbering, the legacy text encoding, the file-name title
 * option, apply-to-all records and their tip, and the genre list. Some settings are shared by the
 * whole process and tests change them: the track format, the legacy encoding and the custom lists.
 * So SetUp and TearDown both reset them. Edits go through real key events so the pane's edit
 * handlers run; setText is used only where a value must change without counting as an edit.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "EditorTestHost.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXEditorViewController.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/TextEncodings.h"
#include "platform/UserDefaults.h"
#include "prefs/VXItemsListCustomMgr.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKLegacyEncoding.h"
#include "tagmodel/QMKMp3TagSettings.h"

using Field = VXEditorViewController::Field;

namespace {

// Tip text expected the first times an apply-to-all box is ticked; it is compared exactly.
const QString kTip = QStringLiteral(
    "To apply a value to every file in the library, check \"Apply to all\" and then save all "
    "files with \"Save All\" in the toolbar.");

// Replaces a field's text the way a user does, so the pane hears the edit.
void type(QLineEdit *edit, const QString &text) {
  // Focus plus select-all make the typed keys replace the whole text. To empty the field, a single
  // Backspace over the selection is used, which still counts as an edit.
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Backspace);
  else
    QTest::keyClicks(edit, text);
}

}  // namespace

class EditorPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    scoped_ = std::make_unique<ScopedPrompter>(&prompter_);
    // With "0x" a number is padded to two digits, which gives stored values such as "03/12" and
    // "05".
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(QStringLiteral("0x"));
    QMKLegacyEncoding::setCurrent(QString());
    // Reloading brings back the stored genre list, since one test replaces it.
    VXItemsListCustomMgr::sharedMgr().reload();
    // Most tests tick boxes without wanting the tip; the tip tests remove this.
    UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
    pane_ = std::make_unique<VXEditorViewController>();
    // The host acts as the main window, giving the pane its list and selection.
    pane_->setMainCtl(&host_);
    pane_->show();
  }
  void TearDown() override {
    // The pane is destroyed first, then the shared settings are reset for the next test.
    pane_.reset();
    QMKLegacyEncoding::setCurrent(QString());
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(QStringLiteral("0x"));
    scoped_.reset();
    EXPECT_EQ(prompter_.errors(), QStringList());
    EXPECT_EQ(prompter_.pendingAnswers(), 0);
  }

  QMKAudioFilePtr load(const QString &fixture, const QString &name = {}) {
    // An empty name keeps the fixture's own file name. A given name matters where the title is
    // taken from the file name, or where one fixture is copied twice.
    const QString path = qmktest::copyFixture(fixture, dir_, name);
    EXPECT_FALSE(path.isEmpty());
    QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    EXPECT_TRUE(file);
    return file;
  }
  // Puts file into the list (when not there), selects it and shows it.
  void show(const QMKAudioFilePtr &file) {
    if (!host_.list.contains(file)) host_.list << file;
    host_.selected = file;
    pane_->flushWithAudioItem(file);
  }

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  std::unique_ptr<ScopedPrompter> scoped_;
  EditorTestHost host_;
  std::unique_ptr<VXEditorViewController> pane_;
};

// All four number boxes are filled from the stored track and disc values, which are split at "/".
TEST_F(EditorPaneTest, ShowsTheFileAndSplitsTrackAndDiscNumbers) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  show(file);
  EXPECT_EQ(pane_->text(Field::Title), QStringLiteral("Rich Title"));
  EXPECT_EQ(pane_->text(Field::AlbumArtist), QStringLiteral("Zoë Quill"));
  EXPECT_EQ(pane_->text(Field::Genre), QStringLiteral("Rock"));
  EXPECT_EQ(pane_->text(Field::BPM), QStringLiteral("120"));
  EXPECT_EQ(pane_->text(Field::Grouping), QStringLiteral("Grouping Name"));
  EXPECT_EQ(pane_->text(Field::ReleaseTime), QString());
  EXPECT_EQ(pane_->text(Field::TrackNumber), QStringLiteral("3"));
  EXPECT_EQ(pane_->text(Field::TotalTracks), QStringLiteral("12"));
  EXPECT_EQ(pane_->text(Field::DiscNumber), QStringLiteral("1"));
  EXPECT_EQ(pane_->text(Field::DiscTotal), QStringLiteral("2"));

  struct Case {
    QString stored, number, total;
  };
  // A stored value with a single "/" is split into number and total, each keeping its leading
  // zeros. A zero or negative part, a part that is not a number, or more than one "/" leaves the
  // affected boxes empty. For example, "0/12" gives only the total, and "1/2/3" gives neither
  // part.
  const Case cases[] = {
      {QStringLiteral("03/12"), QStringLiteral("03"), QStringLiteral("12")},
      {QStringLiteral("0/12"), QString(), QStringLiteral("12")},
      {QStringLiteral("1/2/3"), QString(), QString()},
      {QStringLiteral("7"), QStringLiteral("7"), QString()},
      {QStringLiteral("x/-4"), QString(), QString()},
      {QString(), QString(), QString()},
  };
  for (const Case &c : cases) {
    file->setTrack(c.stored);
    // Track and disc get the same text, so one table checks both splits.
    file->setDiscNumber(c.stored);
    pane_->flushWithAudioItem(file);
    EXPECT_EQ(pane_->text(Field::TrackNumber), c.number) << qPrintable(c.stored);
    EXPECT_EQ(pane_->text(Field::TotalTracks), c.total) << qPrintable(c.stored);
    EXPECT_EQ(pane_->text(Field::DiscNumber), c.number) << qPrintable(c.stored);
    EXPECT_EQ(pane_->text(Field::DiscTotal), c.total) << qPrintable(c.stored);
  }
  // Showing a file never marks it modified.
  EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);

  // Showing no file clears every field.
  pane_->flushWithAudioItem(nullptr);
  EXPECT_EQ(pane_->text(Field::Title), QString());
  EXPECT_EQ(pane_->text(Field::Genre), QString());
  EXPECT_EQ(pane_->text(Field::TrackNumber), QString());
}

TEST_F(EditorPaneTest, ComposesTrackAndDiscValuesInTheNumberFormat) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/notag.mp3"));
  show(file);
  struct Case {
    QString format, number, total, stored;
  };
  // The number is padded to the format's width after any leading zeros are dropped: with "x", "05"
  // and "012" become "5/12", and with "00x", 7 becomes "007". The total is never padded and
  // follows a "/", which stays even when the number is empty. "0" counts as a number, so "0x" pads
  // it to "00".
  const Case cases[] = {
      {QStringLiteral("0x"), QStringLiteral("5"), QString(), QStringLiteral("05")},
      {QStringLiteral("0x"), QString(), QStringLiteral("12"), QStringLiteral("/12")},
      {QStringLiteral("0x"), QString(), QString(), QString()},
      {QStringLiteral("00x"), QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("007/3")},
      {QStringLiteral("x"), QStringLiteral("05"), QStringLiteral("012"), QStringLiteral("5/12")},
      {QStringLiteral("0x"), QStringLiteral("0"), QString(), QStringLiteral("00")},
  };
  for (const Case &c : cases) {
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(c.format);
    // Each box is retyped in full, so nothing from the previous case is left over.
    type(pane_->lineEdit(Field::TrackNumber), c.number);
    type(pane_->lineEdit(Field::TotalTracks), c.total);
    type(pane_->lineEdit(Field::DiscNumber), c.number);
    type(pane_->lineEdit(Field::DiscTotal), c.total);
    // Track and disc are composed the same way, so both must match the same expected value.
    EXPECT_EQ(file->track(), c.stored) << qPrintable(c.format + " " + c.number + " " + c.total);
    EXPECT_EQ(file->discNumber(), c.stored);
    // An empty composition is stored as an empty value, not removed.
    EXPECT_TRUE(file->dicReadInfo().contains(QMKField::Track));
  }
}

TEST_F(EditorPaneTest, NumberBoxesTakeDigitsAndNoNumberNeverBecomesZero) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/notag.mp3"));
  show(file);
  // BPM keeps only its digits, and the disc number keeps its digits and is padded by "0x". A total
  // with no digits, with the track number also empty, gives an empty track value.
  const struct {
    Field field;
    const char *typed;
    const char *key;
    const char *stored;
  } cases[] = {
      {Field::BPM, "1a2b", "BPM", "12"},
      {Field::DiscNumber, "x3", "DiscNumber", "03"},
      {Field::TotalTracks, "-", "Track", ""},
      // The track box also takes the auto-numbering text; a number it cannot read is kept
      // as typed (the tag writers then leave the stored number), never made "00".
      {Field::TrackNumber, "abc", "Track", "abc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    type(pane_->lineEdit(c.field), QString::fromLatin1(c.typed));
    // The value is read by key from the stored dictionary, so the check sees exactly what the pane
    // wrote.
    EXPECT_EQ(file->dicReadInfo().text(QLatin1String(c.key)), QLatin1String(c.stored));
  }
}

TEST_F(EditorPaneTest, TypingMarksTheFileModifiedAndWritesEveryField) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  QMKAudioFilePtr empty = load(QStringLiteral("mp3/notag.mp3"));
  host_.list << empty;
  show(file);
  // Values are not written back while the file is unmodified.
  pane_->lineEdit(Field::Album)->setText(QStringLiteral("Not typed"));
  pane_->serializeToAudioItem();
  EXPECT_EQ(file->album(), QStringLiteral("Rich Album"));

  // The first real edit marks the file modified and writes every field, including the album that
  // was set without typing.
  type(pane_->lineEdit(Field::Artist), QStringLiteral("New Artist"));
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);
  EXPECT_EQ(file->artist(), QStringLiteral("New Artist"));
  EXPECT_EQ(file->album(), QStringLiteral("Not typed"));
  EXPECT_EQ(file->title(), QStringLiteral("Rich Title"));
  // Since every field is written back, the track is composed again in "0x": number 3 and total 12
  // give "03/12".
  EXPECT_EQ(file->track(), QStringLiteral("03/12"));
  EXPECT_EQ(file->discNumber(), QStringLiteral("01/2"));

  // Empty fields store empty values rather than removing the keys.
  show(empty);
  // An edit on a file with no tags writes every field, so even untouched fields get a key.
  type(pane_->lineEdit(Field::Title), QStringLiteral("Only a title"));
  EXPECT_EQ(empty->title(), QStringLiteral("Only a title"));
  for (const char *key : {"Artist", "Composer", "ReleaseTime", "Track", "DiscNumber"}) {
    EXPECT_TRUE(empty->dicReadInfo().contains(QLatin1String(key))) << key;
    EXPECT_EQ(empty->dicReadInfo().text(QLatin1String(key)), QString()) << key;
  }
}

TEST_F(EditorPaneTest, AutoNumberingFollowsTheTrackComboText) {
  // The combo holds the auto-numbering entry followed by "01" to "20", 21 items in all.
  QComboBox *combo = pane_->trackCombo();
  ASSERT_EQ(combo->count(), 21);
  EXPECT_EQ(combo->itemText(0), Localizer::tr(QStringLiteral("IncreaseTrackNum")));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("01"));
  EXPECT_EQ(combo->itemText(20), QStringLiteral("20"));

  host_.list << load(QStringLiteral("mp3/notag.mp3"), QStringLiteral("a.mp3"))
             << load(QStringLiteral("mp3/notag.mp3"), QStringLiteral("b.mp3"));
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  show(file);  // third in the list
  const QString autoText = Localizer::tr(QStringLiteral("IncreaseTrackNum"));
  struct Case {
    QString text;
    bool flag;
    QString track;
  };
  // The auto flag is set whenever the text contains the auto-numbering text, in any case. The
  // stored track then keeps its number. A plain number clears the flag and is composed with the
  // total that was kept, so "05" gives "05/12".
  const Case cases[] = {
      {autoText.toUpper(), true, QStringLiteral("03/12")},
      {QStringLiteral("then ") + autoText.toLower() + QStringLiteral(" them"), true,
       QStringLiteral("03/12")},
      {QStringLiteral("05"), false, QStringLiteral("05/12")},
  };
  for (const Case &c : cases) {
    type(pane_->lineEdit(Field::TrackNumber), c.text);
    EXPECT_EQ(file->bTrackNumAuto(), c.flag) << qPrintable(c.text);
    EXPECT_EQ(file->track(), c.track) << qPrintable(c.text);
  }

  // A pick from the list counts as a change of the text.
  file->setStatus(QMKAudioFile::AsOnDisk);
  combo->setCurrentIndex(0);
  // The index is set from code, so the selection handler is called directly, as a user's pick
  // would run it.
  pane_->comboBoxSelectionDidChange(combo);
  EXPECT_TRUE(file->bTrackNumAuto());
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);
}

TEST_F(EditorPaneTest, ShowsTextValuesThroughTheLegacyEncoding) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/legacy-latin1.mp3"));
  // The artist as read with no legacy encoding is copied into BPM and grouping, to check that
  // those two fields are shown as stored.
  const QString latin1Artist = file->artist();
  file->setBPM(latin1Artist);
  file->setGrouping(latin1Artist);
  // GBK is chosen before the file is shown, so the pane reinterprets the stored text as it fills
  // the fields.
  QMKLegacyEncoding::setCurrent(TextEncodings::canonicalName(QStringLiteral("GBK")));
  show(file);
  EXPECT_EQ(pane_->text(Field::Title), QStringLiteral("中文标题"));
  EXPECT_EQ(pane_->text(Field::Artist), QStringLiteral("张三"));
  EXPECT_EQ(pane_->text(Field::Album), QStringLiteral("Café"));
  // Numbers and grouping are shown as stored.
  EXPECT_EQ(pane_->text(Field::BPM), latin1Artist);
  EXPECT_EQ(pane_->text(Field::Grouping), latin1Artist);
  // The stored text stays until the user edits; then the shown text is what is kept.
  EXPECT_EQ(file->artist(), latin1Artist);
  type(pane_->lineEdit(Field::Album), QStringLiteral("Album"));
  EXPECT_EQ(file->title(), QStringLiteral("中文标题"));
}

TEST_F(EditorPaneTest, UseFileNameFillsTheTitleAndTurnsOffWhenTheTitleIsEdited) {
  // The copy is named "Song A.mp3", so the title taken from the file name is "Song A", the name
  // without its extension.
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"), QStringLiteral("Song A.mp3"));
  show(file);
  QCheckBox *useName = pane_->useFileNameChk();
  QCheckBox *titleChk = pane_->applyAllChk(Field::Title);
  EXPECT_EQ(titleChk->text(), QStringLiteral("Apply to all"));

  // Ticking the option shows the file-name title, marks the file modified, and relabels the
  // title's apply-to-all box for file names.
  useName->click();
  EXPECT_EQ(pane_->text(Field::Title), QStringLiteral("Song A"));
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);
  EXPECT_EQ(titleChk->text(), Localizer::tr(QStringLiteral("Use file name for all Titles")));
  EXPECT_EQ(titleChk->toolTip(),
            Localizer::tr(QStringLiteral("Use file name for all Titles in library")));

  // Typing a title unticks the option and brings back the normal label and tooltip.
  type(pane_->lineEdit(Field::Title), QStringLiteral("Song B"));
  EXPECT_FALSE(useName->isChecked());
  EXPECT_EQ(titleChk->text(), QStringLiteral("Apply to all"));
  EXPECT_EQ(titleChk->toolTip(),
            Localizer::tr(QStringLiteral("Apply current Title to all files in library")));

  // Turning it off shows the selected file's title again.
  useName->click();
  useName->click();
  EXPECT_EQ(pane_->text(Field::Title), QStringLiteral("Song B"));

  // The same text as shown changes nothing.
  QMKAudioFilePtr same = load(QStringLiteral("mp3/id3v24.mp3"), QStringLiteral("Rich Title.mp3"));
  show(same);
  useName->click();
  EXPECT_EQ(same->status(), QMKAudioFile::AsOnDisk);
}

TEST_F(EditorPaneTest, CollectsApplyToAllRecordsInOrder) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  show(file);
  EXPECT_TRUE(pane_->getApplyAllItems().isEmpty());
  type(pane_->lineEdit(Field::TotalTracks), QStringLiteral("14"));
  // The disc boxes are set without an edit. Collecting the records still composes them into "02/3"
  // and writes that into the shown file.
  pane_->lineEdit(Field::DiscNumber)->setText(QStringLiteral("2"));
  pane_->lineEdit(Field::DiscTotal)->setText(QStringLiteral("3"));
  for (QCheckBox *chk : pane_->applyAllChks()) chk->setChecked(true);
  pane_->useFileNameChk()->setChecked(true);

  const VXApplyAllItems items = pane_->getApplyAllItems();
  QStringList keys;
  for (const VXApplyAllItem &item : items) keys << item.mapKey;
  // Records come in this fixed order, one per apply-to-all box, 15 in all.
  EXPECT_EQ(keys, (QStringList{"Artist", "Album", "Date", "Genre", "Publisher", "Copyright",
                               "Comment", "AlbumArtist", "Composer", "Title", "Track", "DiscNumber",
                               "Grouping", "BPM", "ReleaseTime"}));
  auto value = [&](const QString &key) {
    for (const VXApplyAllItem &item : items)
      if (item.mapKey == key && item.string) return std::get<QString>(*item.string);
    return QStringLiteral("<none>");
  };
  EXPECT_EQ(value(QStringLiteral("Artist")), QStringLiteral("Artist One Artist Two"));
  EXPECT_EQ(value(QStringLiteral("Track")), QStringLiteral("14"));  // the total only
  EXPECT_EQ(value(QStringLiteral("DiscNumber")), QStringLiteral("02/3"));
  EXPECT_EQ(value(QStringLiteral("ReleaseTime")), QString());
  EXPECT_EQ(file->discNumber(), QStringLiteral("02/3"));  // written into the shown file
  // Index 9 is the Title record. It carries the file-name flag, while the Artist record does not.
  EXPECT_TRUE(items.at(9).useFilename);
  EXPECT_FALSE(items.at(0).useFilename);

  // After a save, no record is left and the file-name option is off.
  pane_->somethingAfterSave();
  EXPECT_TRUE(pane_->getApplyAllItems().isEmpty());
  EXPECT_FALSE(pane_->useFileNameChk()->isChecked());
}

TEST_F(EditorPaneTest, BoxesAreEnabledOnlyWithFilesInTheList) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/notag.mp3"));
  pane_->flushWithAudioItem(file);  // not in the (empty) list
  // The shown file is not in the host's list, so all 15 boxes and the file-name option stay
  // disabled.
  for (QCheckBox *chk : pane_->applyAllChks()) EXPECT_FALSE(chk->isEnabled());
  EXPECT_FALSE(pane_->useFileNameChk()->isEnabled());
  EXPECT_EQ(pane_->applyAllChks().size(), 15);

  host_.list << file;
  // Once the file is in the list, an edit leads the pane to enable every box.
  type(pane_->lineEdit(Field::Comment), QStringLiteral("x"));
  for (QCheckBox *chk : pane_->applyAllChks()) EXPECT_TRUE(chk->isEnabled());
  EXPECT_TRUE(pane_->useFileNameChk()->isEnabled());
}

TEST_F(EditorPaneTest, TipShowsOnTickingUntilTheUserOptsOut) {
  UserDefaults::standard().removeObjectForKey(VXBaseTabItemViewCtl::ShowSaveAllTipKey);
  show(load(QStringLiteral("mp3/notag.mp3")));
  // The second argument is the state of the "Do not show" box returned with the answer. false
  // keeps the tip turned on.
  prompter_.answerAlert(0, false);
  pane_->applyAllChk(Field::Artist)->click();  // on: tip
  pane_->applyAllChk(Field::Artist)->click();  // off: nothing
  // Unticking raises no tip and leaves the preference true.
  EXPECT_TRUE(UserDefaults::standard().boolForKey(VXBaseTabItemViewCtl::ShowSaveAllTipKey));
  prompter_.answerAlert(0, true);
  pane_->applyAllChk(Field::Album)->click();  // on: tip, "Do not show next time"
  // The stored false now suppresses the tip, so only two prompts are recorded for the four clicks.
  pane_->applyAllChk(Field::Title)->click();  // on: no tip any more
  pane_->applyAllChk(Field::TotalTracks)->click();

  // Each alert gives a title followed by the tip text, so two alerts make four entries.
  EXPECT_EQ(prompter_.alertTexts(), (QStringList{"Important!", kTip, "Important!", kTip}));
  const auto prompts = prompter_.prompts();
  ASSERT_EQ(prompts.size(), 2);
  EXPECT_EQ(prompts.at(0).alert.checkBoxTitle, QStringLiteral("Do not show this again"));
  EXPECT_FALSE(prompts.at(0).alert.checkBoxChecked);
  EXPECT_EQ(prompts.at(0).alert.buttons, QStringList{"OK"});
  EXPECT_TRUE(UserDefaults::standard().hasStoredValue(VXBaseTabItemViewCtl::ShowSaveAllTipKey));
  EXPECT_FALSE(UserDefaults::standard().boolForKey(VXBaseTabItemViewCtl::ShowSaveAllTipKey));
}

TEST_F(EditorPaneTest, GenreListFollowsTheCustomList) {
  // The default genre list has 30 entries, starting with "Blues".
  EXPECT_EQ(pane_->genreCombo()->count(), 30);
  EXPECT_EQ(pane_->genreCombo()->itemText(0), QStringLiteral("Blues"));
  show(load(QStringLiteral("mp3/id3v24.mp3")));

  VXItemsListCustomMgr::sharedMgr().setAryGenres({"Polka", "Drone"});
  // A notification naming another list, "mood", leaves the genres alone; only "genre" makes the
  // combo reload.
  NotificationCenter::defaultCenter().post(VXCustomListItemsChangedNotification, nullptr,
                                           {{VXCustomListNotiUInfoKey, QStringLiteral("mood")}});
  EXPECT_EQ(pane_->genreCombo()->count(), 30);
  NotificationCenter::defaultCenter().post(VXCustomListItemsChangedNotification, nullptr,
                                           {{VXCustomListNotiUInfoKey, QStringLiteral("genre")}});
  ASSERT_EQ(pane_->genreCombo()->count(), 2);
  EXPECT_EQ(pane_->genreCombo()->itemText(1), QStringLiteral("Drone"));
  EXPECT_EQ(pane_->text(Field::Genre), QStringLiteral("Rock"));  // the shown value stays
  // Brings back the stored genre list, so the replaced list does not reach later tests.
  VXItemsListCustomMgr::sharedMgr().reload();
}

TEST_F(EditorPaneTest, RefreshNotificationShowsTheFileAgain) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  show(file);
  // The refresh notification shows the selected file's values again and unticks apply-to-all
  // boxes.
  pane_->applyAllChk(Field::Album)->setChecked(true);
  file->setTitle(QStringLiteral("Changed Elsewhere"));
  NotificationCenter::defaultCenter().post(VXTagsEditorViewCtlRefreshViewNotification);
  EXPECT_EQ(pane_->text(Field::Title), QStringLiteral("Changed Elsewhere"));
  EXPECT_FALSE(pane_->applyAllChk(Field::Album)->isChecked());
}
