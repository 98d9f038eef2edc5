/*
 * Tests the apply-to-all path, in which checked fields of the editor and records handed over by
 * other panes are written into every file of the host's list through VXApplyAllHelper. A
 * VXEditorViewController runs inside an EditorTestHost. RecordsPane objects stand in for the other
 * panes, and each test fills them with fixed records. Every file is a copy of a fixture in a
 * temporary folder, appended to host_.list in the order it is added. Before each test the fixture
 * forces the "0x" track-number format and clears the save-all tip flag, and it restores the format
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "EditorTestHost.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXEditorViewController.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKMp3TagSettings.h"

using Field = VXEditorViewController::Field;

namespace {

// A pane that hands over fixed records, standing in for the artwork, lyrics and custom panes.
class RecordsPane : public VXBaseTabItemViewCtl {
 public:
  // Hands back whatever the test stored in items or urlItems, unchanged, so each test decides
  // exactly which records reach the helper.
  VXApplyAllItems getApplyAllItems() override { return items; }
  VXApplyAllItems getURLCusApplyAllItems() override { return urlItems; }
  VXApplyAllItems items;
  VXApplyAllItems urlItems;
};

}  // namespace

class ApplyAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The track-number format is a shared setting, and one test changes it case by case; setting
    // it here and again in TearDown keeps a changed format from reaching the next test.
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(QStringLiteral("0x"));
    // Clears the save-all tip flag under its key in the shared user defaults before the editor is
    // built.
    UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
    editor_ = std::make_unique<VXEditorViewController>();
    editor_->setMainCtl(&host_);
  }
  void TearDown() override {
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(QStringLiteral("0x"));
  }
  // Copies the fixture into dir_ under the given name, loads it and appends it to host_.list, so
  // list indexes follow the order of add calls.
  QMKAudioFilePtr add(const QString &name,
                      const QString &fixture = QStringLiteral("mp3/id3v24.mp3")) {
    QMKAudioFilePtr file =
        QMKAudioFileMgr::createAudioFileWithPath(qmktest::copyFixture(fixture, dir_, name), true);
    EXPECT_TRUE(file);
    host_.list << file;
    return file;
  }
  // custom_ is left out of this list on purpose; the tests pass it to flushApplyAllAttrib as a
  // separate argument.
  QList<VXBaseTabItemViewCtl *> panes() {
    return {editor_.get(), &artwork_, &additional_, &advanced_, &lyrics_};
  }

  QTemporaryDir dir_;
  EditorTestHost host_;
  std::unique_ptr<VXEditorViewController> editor_;
  RecordsPane artwork_, additional_, advanced_, lyrics_, custom_;
};

// The three files start differently: a has track "3", b has the malformed "1/2/3" and c comes from
// the untagged fixture, so one flush has to handle each of those starting points.
TEST_F(ApplyAllTest, WritesEveryRecordKindIntoEveryFileOfTheList) {
  QMKAudioFilePtr a = add(QStringLiteral("Song A.mp3"));
  QMKAudioFilePtr b = add(QStringLiteral("Song B.mp3"));
  QMKAudioFilePtr c = add(QStringLiteral("Song C.mp3"), QStringLiteral("mp3/notag.mp3"));
  a->setTrack(QStringLiteral("3"));
  b->setTrack(QStringLiteral("1/2/3"));
  host_.selected = a;
  editor_->flushWithAudioItem(a);
  editor_->lineEdit(Field::Artist)->setText(QStringLiteral("Everyone"));
  editor_->lineEdit(Field::TotalTracks)->setText(QStringLiteral("12"));
  // The Comment box is emptied but its apply-all box is checked, so an empty value is what gets
  // applied.
  editor_->lineEdit(Field::Comment)->setText(QString());
  editor_->applyAllChk(Field::Artist)->setChecked(true);
  editor_->applyAllChk(Field::TotalTracks)->setChecked(true);
  editor_->applyAllChk(Field::Comment)->setChecked(true);
  editor_->applyAllChk(Field::Title)->setChecked(true);
  // With Title checked and the file-name box on, each file's title comes from its own file name
  // without the extension: "Song A.mp3" gives "Song A".
  editor_->useFileNameChk()->setChecked(true);
  artwork_.items = {VXApplyAllItem::removal(QMKField::AlbumImg)};
  lyrics_.items = {VXApplyAllItem::removal(QMKField::LRC)};
  custom_.items = {VXApplyAllItem::text(QStringLiteral("MOOD X"), QStringLiteral("calm")),
                   VXApplyAllItem::removal(QStringLiteral("My Custom"))};
  custom_.urlItems = {
      VXApplyAllItem::text(QStringLiteral("Homepage"), QStringLiteral("https://q"))};
  // These are preconditions: a really has artwork and b really has the custom tag, so the removal
  // records below have something to remove.
  ASSERT_FALSE(a->albumImg().isEmpty());
  ASSERT_TRUE(b->dicCustomTags().contains(QStringLiteral("My Custom")));

  EXPECT_TRUE(VXApplyAllHelper::isAnyApplyallSelected(panes()));
  VXApplyAllHelper::flushApplyAllAttrib(panes(), &custom_, host_.list);

  const QStringList titles{"Song A", "Song B", "Song C"};
  // The total 12 is joined to each file's own number in the "0x" format: a's "3" gives "03/12",
  // b's unusable "1/2/3" and c's missing track both give "00/12".
  const QStringList tracks{"03/12", "00/12", "00/12"};
  for (int i = 0; i < host_.list.size(); ++i) {
    const QMKAudioFilePtr &f = host_.list.at(i);
    SCOPED_TRACE(f->fileName().toStdString());
    EXPECT_EQ(f->artist(), QStringLiteral("Everyone"));
    EXPECT_EQ(f->title(), titles.at(i));
    EXPECT_EQ(f->track(), tracks.at(i));
    // An empty value is stored; an absent one removes the field.
    EXPECT_TRUE(f->dicReadInfo().contains(QMKField::Comment));
    EXPECT_EQ(f->comment(), QString());
    EXPECT_FALSE(f->dicReadInfo().contains(QMKField::AlbumImg));
    EXPECT_FALSE(f->dicReadInfo().contains(QMKField::LRC));
    EXPECT_EQ(f->dicCustomTags().value(QStringLiteral("MOOD X")), QStringLiteral("calm"));
    EXPECT_FALSE(f->dicCustomTags().contains(QStringLiteral("My Custom")));
    EXPECT_EQ(f->dicURLCustomTags().value(QStringLiteral("Homepage")), QStringLiteral("https://q"));
    // Every file is flagged as re-encoded, none is switched to automatic numbering, and the status
    // stays unchanged.
    EXPECT_TRUE(f->encodingChanged());
    EXPECT_FALSE(f->bTrackNumAuto());
    EXPECT_EQ(f->status(), QMKAudioFile::AsOnDisk);  // applying is not an edit of the status
  }
}

// Applies a track record holding only a total, one case at a time, to a single untagged file and
// checks how it combines with the number the file already has.
TEST_F(ApplyAllTest, TrackRecordKeepsEachFilesOwnNumber) {
  QMKAudioFilePtr file = add(QStringLiteral("one.mp3"), QStringLiteral("mp3/notag.mp3"));
  struct Case {
    QString format, own, total, result;
  };
  // "0x" pads to two digits and "00x" to three, while "x" strips padding ("07" gives "7"). A total
  // of "0" or an empty one drops the "/total" part. An existing total ("3/9") is replaced, and an
  // unparsable own value ("1/2/3") becomes 0.
  const Case cases[] = {
      {QStringLiteral("0x"), QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("03/12")},
      {QStringLiteral("0x"), QString(), QStringLiteral("12"), QStringLiteral("00/12")},
      {QStringLiteral("0x"), QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("03")},
      {QStringLiteral("0x"), QStringLiteral("3"), QString(), QStringLiteral("03")},
      {QStringLiteral("0x"), QStringLiteral("3/9"), QStringLiteral("12"), QStringLiteral("03/12")},
      {QStringLiteral("0x"), QStringLiteral("1/2/3"), QStringLiteral("12"),
       QStringLiteral("00/12")},
      {QStringLiteral("00x"), QStringLiteral("7"), QStringLiteral("20"), QStringLiteral("007/20")},
      {QStringLiteral("x"), QStringLiteral("07"), QStringLiteral("20"), QStringLiteral("7/20")},
  };
  for (const Case &c : cases) {
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(c.format);
    file->setTrack(c.own);
    VXApplyAllHelper::applyItems({VXApplyAllItem::text(QMKField::Track, c.total)}, host_.list);
    EXPECT_EQ(file->track(), c.result) << qPrintable(c.format + " " + c.own + " " + c.total);
  }
}

// First, nothing is checked in any pane and automatic numbering is off, so the flush must leave a
// untouched. Then the shown file b is switched to automatic numbering, and the flush copies that
// flag to a and marks both files as re-encoded.
TEST_F(ApplyAllTest, AutoNumberingOfTheShownFileSpreadsToEveryFile) {
  QMKAudioFilePtr a = add(QStringLiteral("a.mp3"));
  QMKAudioFilePtr b = add(QStringLiteral("b.mp3"));
  editor_->flushWithAudioItem(b);
  EXPECT_FALSE(VXApplyAllHelper::isAnyApplyallSelected(panes()));
  VXApplyAllHelper::flushApplyAllAttrib(panes(), &custom_, host_.list);
  EXPECT_FALSE(a->bTrackNumAuto());
  EXPECT_FALSE(a->encodingChanged());

  b->setBTrackNumAuto(true);
  VXApplyAllHelper::flushApplyAllAttrib(panes(), &custom_, host_.list);
  EXPECT_TRUE(a->bTrackNumAuto());
  EXPECT_TRUE(a->encodingChanged());
  EXPECT_TRUE(b->encodingChanged());

  // A URL record alone, with no checkbox set, is enough for isAnyApplyallSelected to report a
  // selection.
  custom_.urlItems = {VXApplyAllItem::text(QStringLiteral("x"), QStringLiteral("y"))};
  EXPECT_TRUE(VXApplyAllHelper::isAnyApplyallSelected({editor_.get(), &custom_}));
}
