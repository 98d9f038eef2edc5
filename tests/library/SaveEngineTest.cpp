/*
 * Exercises the save engine, VXConfirmExportWndCtl, through SaveHost, which plays the main window
 * for both the engine and the editor pane and records every bottom message, per-file progress step
 * and after-save call. Each test gets a temporary folder with src/ copies of audio fixtures, a
 * scripted prompter that answers alerts and folder choosers in the order queued, and a recording
 * desktop that captures opened URLs. Tests start the engine with startWithItems, saving in place
 * or, through saveAs, copying into out/, then wait for isSaving to drop and compare disk contents,
 * object status, messages and prompts. Conflicts, missing, immutable and broken files, legacy text
 * conversion, cancelling and the split between worker and main thread are covered.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "editing/VXApplyAllHelper.h"
#include "editing/VXEditorHost.h"
#include "editing/VXEditorViewController.h"
#include "library/VXConfirmExportWndCtl.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXSaveEngineHost.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/TextEncodings.h"
#include "platform/UserDefaults.h"
#include "prefs/VXTrustedPathStore.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKLegacyEncoding.h"
#include "tagmodel/QMKMp3TagSettings.h"

namespace {

// The main window as the save engine and the editor pane see it.
class SaveHost : public VXSaveEngineHost, public VXEditorHost {
 public:
  // The window is shown so visibility checks on the loading sheet and the engine mean something;
  // the loading controller and the editor are parented to it and go with it, and the editor
  // reports back to this host.
  SaveHost() {
    window.resize(600, 400);
    window.show();
    loading = new VXLoadingWndCtl(&window);
    editor = new VXEditorViewController(&window);
    editor->setMainCtl(this);
  }
  // Answers from the editor's apply-all boxes alone.
  bool isAnyApplyallSelected() override {
    return VXApplyAllHelper::isAnyApplyallSelected({editor});
  }
  // Tests expect one flush for a save of all and none for a save of the current file, always on
  // the main thread; the gathered values go onto list, the same list the engine saves.
  void flushApplyAllAttrib() override {
    EXPECT_TRUE(MainThread::isMainThread());
    ++flushes;
    VXApplyAllHelper::flushApplyAllAttrib({editor}, nullptr, list);
  }
  QList<QMKAudioFilePtr> filteredItems() const override { return list; }
  VXLoadingWndCtl *loadWndCtl() const override { return loading; }
  // Messages are captured rather than shown; when files fail a summary alert is used instead, so
  // this list stays empty then.
  void postBottomNotification(const QString &text) override { messages << text; }
  // Records the clear-library flag passed by the engine and lets the editor react as it would
  // after any save.
  void doSomethingAfterSave(bool clearLibrary) override {
    afterSave << clearLibrary;
    editor->somethingAfterSave();
  }
  // Called as each file is stepped; snapshotting the loading sheet's progress and detail here lets
  // tests check the order of files, that progress never goes back, and which file was shown last.
  void refreshSummaryIfShowing(const QMKAudioFilePtr &file) override {
    steps << file->fileName();
    fractions << loading->progress();
    details << loading->detailText();
  }
  QMKAudioFilePtr selectedItem() const override { return selected; }
  // Nothing to reload here; the tests read the objects directly.
  void reloadLibraryData() override {}

  QWidget window;
  VXLoadingWndCtl *loading;
  VXEditorViewController *editor;
  QList<QMKAudioFilePtr> list;
  QMKAudioFilePtr selected;
  QStringList messages;
  QList<bool> afterSave;
  QStringList steps;
  QList<double> fractions;
  QStringList details;
  int flushes = 0;
};

// Makes a file or folder immutable, which even root cannot write; undone on destruction.
class Immutable {
 public:
  // chattr +i needs a file system and privileges that allow it; ok_ records success so tests can
  // skip instead of failing.
  explicit Immutable(const QString &path) : path_(path) {
    ok_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
  }
  ~Immutable() {
    // Clears only a flag this object set, so QTemporaryDir can remove the path afterwards.
    if (ok_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
  }
  bool ok() const { return ok_; }

 private:
  QString path_;
  bool ok_ = false;
};

// Gives an empty array for a missing or unreadable file, so a comparison fails rather than the
// test crashing.
QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class SaveEngineTest : public ::testing::Test {
 protected:
  // The prompter is installed for the whole test, the desktop records instead of opening anything,
  // track numbers use the two-digit format the auto-numbering checks expect, legacy encoding is
  // off and the save-all tip is turned off; the host comes last so the editor and engine start
  // under these settings.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath(QStringLiteral("src"));
    scoped_ = std::make_unique<ScopedPrompter>(&prompter_);
    Desktop::setShared(&desktop_);
    QMKMp3TagSettings::sharedSettings().setTrackNumFmt(QStringLiteral("0x"));
    QMKLegacyEncoding::setCurrent(QString());
    UserDefaults::standard().setBool(false, QStringLiteral("bShowSaveAllTip"));
    host_ = std::make_unique<SaveHost>();
    // Parented to the host's window, so it is freed when host_ is reset.
    engine_ = new VXConfirmExportWndCtl(host_.get(), &host_->window);
  }
  // The host goes first so the engine and editor are gone while the prompter and desktop they use
  // still exist; then every scripted answer must have been consumed and no prompter error
  // recorded.
  void TearDown() override {
    host_.reset();
    Desktop::setShared(nullptr);
    QMKLegacyEncoding::setCurrent(QString());
    scoped_.reset();
    EXPECT_EQ(prompter_.errors(), QStringList());
    EXPECT_EQ(prompter_.pendingAnswers(), 0);
  }

  QString src(const QString &name) const { return dir_.filePath(QStringLiteral("src/") + name); }
  // With no name this is the output folder itself, which tests pass to the sheet and compare with
  // the stored default path.
  QString out(const QString &name = {}) const {
    return name.isEmpty() ? dir_.filePath(QStringLiteral("out"))
                          : dir_.filePath(QStringLiteral("out/") + name);
  }
  // A fixture copy at path, read into an object and appended to the host's list.
  QMKAudioFilePtr add(const QString &name,
                      const QString &fixture = QStringLiteral("mp3/id3v24.mp3"),
                      bool modified = true) {
    const QString path = src(name);
    EXPECT_TRUE(QFile::copy(qmktest::fixture(fixture), path)) << qPrintable(path);
    QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    EXPECT_TRUE(file);
    // Unmodified copies keep their fixture tags and status; modified ones get a title naming the
    // file, so a reread shows which source landed where.
    if (modified) {
      file->setTitle(QStringLiteral("Edited ") + name);
      file->setStatus(QMKAudioFile::Modified);
    }
    host_->list << file;
    return file;
  }
  // Occupies a name in out/ with a different file, forcing a conflict when a copy of that name is
  // saved there.
  void putInOutput(const QString &name, const QString &fixture = QStringLiteral("mp3/notag.mp3")) {
    QDir().mkpath(out());
    ASSERT_TRUE(QFile::copy(qmktest::fixture(fixture), out(name)));
  }
  // Reads the file afresh from disk, apart from the object the engine saved.
  static QMKAudioFilePtr reread(const QString &path) {
    return QMKAudioFileMgr::createAudioFileWithPath(path, true);
  }
  // Opens the confirming sheet for a save of all, types the folder, picks option button 1, which
  // these tests use for copying into the typed folder, and presses Save.
  void saveAs(const QString &folder) {
    engine_->startWithItems(host_->list, true, true);
    ASSERT_TRUE(engine_->isVisible());
    engine_->lblOutput()->setText(folder);
    engine_->mtrixOption()->button(1)->click();
    engine_->saveDown();
  }
  bool finished() {
    // Polls for up to thirty seconds; false on timeout makes the calling ASSERT stop the test.
    return qmktest::waitUntil([this] { return !engine_->isSaving(); }, 30000);
  }
  QString conflictText(const QString &name) const {
    // The expected conflict question for a single file of that name.
    return Localizer::trFormat(QStringLiteral("SingleReplaceTip"), name);
  }

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  std::unique_ptr<ScopedPrompter> scoped_;
  RecordingDesktop desktop_;
  std::unique_ptr<SaveHost> host_;
  VXConfirmExportWndCtl *engine_ = nullptr;  // owned by the host's window
};

TEST_F(SaveEngineTest, SaveAllWritesInPlaceWithProgressAndAStatusLineSummary) {
  // Only b is modified; a and c must still be stepped but stay byte for byte as they were.
  add(QStringLiteral("a.mp3"), QStringLiteral("mp3/id3v24.mp3"), false);
  QMKAudioFilePtr b = add(QStringLiteral("b.mp3"));
  add(QStringLiteral("c.mp3"), QStringLiteral("mp3/id3v24.mp3"), false);
  const QByteArray untouched = bytesOf(src(QStringLiteral("a.mp3")));

  // Without confirmation no sheet appears and saving starts at once under the loading sheet.
  engine_->startWithItems(host_->list, true, false);
  EXPECT_FALSE(engine_->isVisible());
  EXPECT_TRUE(host_->loading->isVisible());
  EXPECT_EQ(host_->loading->title(), Localizer::tr(QStringLiteral("SavingPrgTip")));
  EXPECT_EQ(engine_->modifiedCount(), 1);
  ASSERT_TRUE(finished());

  EXPECT_EQ(host_->messages, QStringList{"1 file(s) saved."});
  EXPECT_EQ(host_->afterSave, QList<bool>{false});
  EXPECT_EQ(host_->flushes, 1);
  // Every file is stepped once, in order; the sheet ends on the last one, with the share
  // done before it.
  EXPECT_EQ(host_->steps, (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
  ASSERT_EQ(host_->fractions.size(), 3);
  EXPECT_TRUE(std::is_sorted(host_->fractions.begin(), host_->fractions.end()));
  EXPECT_NEAR(host_->fractions.at(2), 2.0 / 3, 0.001);
  EXPECT_EQ(host_->details.last(), src(QStringLiteral("c.mp3")));
  EXPECT_FALSE(host_->loading->isVisible());
  // The engine's working list is emptied once saving ends.
  EXPECT_TRUE(engine_->savingItmes().isEmpty());
  EXPECT_EQ(b->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(reread(src(QStringLiteral("b.mp3")))->title(), QStringLiteral("Edited b.mp3"));
  EXPECT_EQ(bytesOf(src(QStringLiteral("a.mp3"))), untouched);
  EXPECT_TRUE(prompter_.prompts().isEmpty());
  EXPECT_TRUE(desktop_.calls().isEmpty());  // saving in place opens no folder

  // Save current names the file and never gathers the apply-to-all values.
  b->setStatus(QMKAudioFile::Modified);
  // A save of the current file: the message names it, no flush happens, so the count stays at one,
  // and the clear box stays hidden.
  engine_->startWithItems({b}, false, false);
  ASSERT_TRUE(finished());
  EXPECT_EQ(host_->messages.last(), QStringLiteral("b.mp3 saved."));
  EXPECT_EQ(host_->flushes, 1);
  EXPECT_TRUE(engine_->chkClear()->isHidden());
}

TEST_F(SaveEngineTest, ApplyToAllAndAutoNumberingAreWrittenByASaveOfAll) {
  for (int i = 0; i < 5; ++i)
    add(QStringLiteral("s%1.mp3").arg(i), QStringLiteral("mp3/id3v24.mp3"), false);
  // The selected file fills the editor, whose ticked artist box and auto numbering then reach
  // every file in the save.
  host_->selected = host_->list.first();
  host_->editor->flushWithAudioItem(host_->selected);
  host_->editor->lineEdit(VXEditorViewController::Field::Artist)->setText(QStringLiteral("All"));
  host_->editor->applyAllChk(VXEditorViewController::Field::Artist)->setChecked(true);
  QLineEdit *track = host_->editor->lineEdit(VXEditorViewController::Field::TrackNumber);
  // Typing the localized increase text into the track field and signalling the change turns on
  // auto numbering for the selected file.
  track->setText(Localizer::tr(QStringLiteral("IncreaseTrackNum")));
  host_->editor->controlTextDidChange(host_->editor->trackCombo());
  ASSERT_TRUE(host_->selected->bTrackNumAuto());

  engine_->startWithItems(host_->list, true, false);
  // All five files are unmodified, yet each counts because an apply-to-all box is ticked.
  EXPECT_EQ(engine_->modifiedCount(), 5);  // a ticked box counts every file
  ASSERT_TRUE(finished());
  EXPECT_EQ(host_->messages, QStringList{"5 file(s) saved."});
  for (int i = 0; i < 5; ++i) {
    QMKAudioFilePtr onDisk = reread(host_->list.at(i)->filePath());
    // Each file gets its position zero padded to two digits over a total of 12: 01/12 for the
    // first, 05/12 for the fifth.
    EXPECT_EQ(onDisk->track(), QStringLiteral("%1/12").arg(i + 1, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(onDisk->artist(), QStringLiteral("All"));
    EXPECT_FALSE(host_->list.at(i)->encodingChanged());
  }
  // The boxes apply to one save only.
  EXPECT_TRUE(host_->editor->getApplyAllItems().isEmpty());
}

// out/ already holds a.mp3, b.mp3 and b(1).mp3. The one scripted answer, Keep Both with Apply all
// ticked, is used at a's conflict; b then skips the taken b(1) and becomes b(2) without a prompt,
// and c has no conflict.
TEST_F(SaveEngineTest, KeepBothWithApplyAllNumbersEveryLaterConflictWithoutAsking) {
  add(QStringLiteral("a.mp3"));
  add(QStringLiteral("b.mp3"));
  add(QStringLiteral("c.mp3"));
  putInOutput(QStringLiteral("a.mp3"));
  putInOutput(QStringLiteral("b.mp3"));
  putInOutput(QStringLiteral("b(1).mp3"));
  const QByteArray theirs = bytesOf(out(QStringLiteral("a.mp3")));
  prompter_.answerAlert(2, true);  // Keep Both Files, Apply all

  engine_->startWithItems(host_->list, true, true);
  // The header counts the files in the save and how many of them are modified.
  EXPECT_EQ(engine_->lblTopTip()->text(),
            QStringLiteral("Saving 3 file(s) of the library (3 modified)"));
  EXPECT_FALSE(engine_->chkClear()->isHidden());
  engine_->lblOutput()->setText(out());
  engine_->mtrixOption()->button(1)->click();
  engine_->saveDown();
  ASSERT_TRUE(finished());

  EXPECT_EQ(
      prompter_.alertTexts(),
      (QStringList{conflictText("a.mp3"), Localizer::tr(QStringLiteral("GeneralReplaceTip"))}));
  // The first prompt is the conflict question, a critical alert with three buttons and the Apply
  // all box.
  const Prompter::Alert question = prompter_.prompts().first().alert;
  EXPECT_EQ(question.style, Prompter::Alert::Style::Critical);
  EXPECT_EQ(question.buttons, (QStringList{"Replace", "Stop", "Keep Both Files"}));
  EXPECT_EQ(question.checkBoxTitle, QStringLiteral("Apply all"));
  // The file already there is left alone; the copy goes to a(1).mp3.
  EXPECT_EQ(bytesOf(out(QStringLiteral("a.mp3"))), theirs);
  EXPECT_EQ(reread(out(QStringLiteral("a(1).mp3")))->title(), QStringLiteral("Edited a.mp3"));
  EXPECT_EQ(reread(out(QStringLiteral("b(2).mp3")))->title(), QStringLiteral("Edited b.mp3"));
  EXPECT_EQ(reread(out(QStringLiteral("c.mp3")))->title(), QStringLiteral("Edited c.mp3"));
  // The originals are left as they were.
  EXPECT_EQ(reread(src(QStringLiteral("a.mp3")))->title(), QStringLiteral("Rich Title"));
  EXPECT_EQ(host_->messages, QStringList{"3 file(s) saved."});
  // Saving into a folder opens it once and stores it as the default output path.
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::OpenURL),
            QStringList{QUrl::fromLocalFile(out()).toString()});
  EXPECT_EQ(UserDefaults::standard().stringForKey(VXConfirmExportWndCtl::DefaultPathKey), out());
}

TEST_F(SaveEngineTest, ReplacePutsACopyOfTheSourceOverTheFileFound) {
  add(QStringLiteral("a.mp3"));
  add(QStringLiteral("b.mp3"));
  // Both targets hold garbage; one Replace with Apply all ticked covers both conflicts.
  putInOutput(QStringLiteral("a.mp3"), QStringLiteral("bad/garbage.mp3"));
  putInOutput(QStringLiteral("b.mp3"), QStringLiteral("bad/garbage.mp3"));
  prompter_.answerAlert(0, true);  // Replace, Apply all
  saveAs(out());
  ASSERT_TRUE(finished());
  EXPECT_EQ(prompter_.prompts().size(), 1);
  for (const char *name : {"a.mp3", "b.mp3"}) {
    QMKAudioFilePtr onDisk = reread(out(QLatin1String(name)));
    EXPECT_EQ(onDisk->title(), QStringLiteral("Edited ") + QLatin1String(name));
    // The audio is the source's, not the garbage that was there.
    EXPECT_GT(onDisk->sampleRate(), 0) << name;
  }
  // Replace writes over the file found, so no numbered copy appears.
  EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("a(1).mp3"))));
  EXPECT_EQ(host_->messages, QStringList{"2 file(s) saved."});
}

// Only c conflicts, and Stop is answered there: a and b are saved, while c and d stay Modified and
// are counted as canceled, giving two.
TEST_F(SaveEngineTest, StopLeavesThisAndLaterFilesUnsavedAndCountsThem) {
  QMKAudioFilePtr a = add(QStringLiteral("a.mp3"));
  add(QStringLiteral("b.mp3"));
  QMKAudioFilePtr c = add(QStringLiteral("c.mp3"));
  QMKAudioFilePtr d = add(QStringLiteral("d.mp3"));
  putInOutput(QStringLiteral("c.mp3"));
  prompter_.answerAlert(1);  // Stop
  saveAs(out());
  ASSERT_TRUE(finished());
  EXPECT_EQ(engine_->iCanceledNum(), 2);
  EXPECT_EQ(host_->messages,
            QStringList{QStringLiteral("2 file(s) saved.") +
                        Localizer::trFormat(QStringLiteral("UserCanceledTip"), 2)});
  EXPECT_TRUE(QFileInfo::exists(out(QStringLiteral("b.mp3"))));
  EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("d.mp3"))));
  EXPECT_EQ(a->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(c->status(), QMKAudioFile::Modified);
  EXPECT_EQ(d->status(), QMKAudioFile::Modified);
  // Files after the stop are never stepped.
  EXPECT_EQ(host_->steps, (QStringList{"a.mp3", "b.mp3"}));
  // The folder is still opened, since something was saved into it.
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::OpenURL).size(), 1);

  // Stop at the first file: nothing saved, every file counted, no folder shown.
  desktop_.clear();
  host_->messages.clear();
  a->setStatus(QMKAudioFile::Modified);
  prompter_.answerAlert(1);
  saveAs(out());
  ASSERT_TRUE(finished());
  EXPECT_EQ(engine_->iCanceledNum(), 4);
  EXPECT_EQ(host_->messages,
            QStringList{QStringLiteral("0 file(s) saved.") +
                        Localizer::trFormat(QStringLiteral("UserCanceledTip"), 4)});
  EXPECT_TRUE(desktop_.calls().isEmpty());
}

TEST_F(SaveEngineTest, LostReadOnlyAndFailedFilesAreNamedInAnAlert) {
  // Four outcomes: ok saves, lost is deleted, ro is made immutable and bad is truncated to zero
  // bytes after being read.
  QMKAudioFilePtr ok = add(QStringLiteral("ok.mp3"));
  QMKAudioFilePtr lost = add(QStringLiteral("lost.mp3"));
  QMKAudioFilePtr ro = add(QStringLiteral("ro.mp3"));
  QMKAudioFilePtr bad = add(QStringLiteral("bad.flac"), QStringLiteral("flac/xiph.flac"));
  ASSERT_TRUE(QFile::remove(lost->filePath()));
  Immutable locked(ro->filePath());
  if (!locked.ok()) GTEST_SKIP() << "chattr +i is not available here";
  // The file changes under the editor: no longer a FLAC stream, so its write fails.
  {
    QFile f(bad->filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }
  // The OK of the summary alert.
  prompter_.answerAlert(0);
  engine_->startWithItems(host_->list, true, false);
  ASSERT_TRUE(finished());

  ASSERT_EQ(prompter_.prompts().size(), 1);
  const Prompter::Alert summary = prompter_.prompts().first().alert;
  EXPECT_EQ(summary.style, Prompter::Alert::Style::Warning);
  EXPECT_EQ(summary.buttons, QStringList{"OK"});
  // The summary alert lists each kind of failure with a count and the file names, and it takes the
  // place of the bottom message.
  EXPECT_EQ(summary.messageText,
            QStringLiteral("1 file(s) saved."
                           "\n\n1 file(s) are not writable, including:\nro.mp3\n"
                           "\n1 file(s) could not be found, including:\nlost.mp3\n"
                           "\n\n1 file(s) could not be written, including:\nbad.flac\n"));
  EXPECT_TRUE(host_->messages.isEmpty());
  EXPECT_EQ(host_->afterSave, QList<bool>{false});
  // Only the deleted file counts as lost.
  EXPECT_EQ(engine_->iLosedFileNum(), 1);
  EXPECT_EQ(ok->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(lost->status(), QMKAudioFile::Modified);
  EXPECT_EQ(ro->status(), QMKAudioFile::Modified);
  // A failed write keeps its mark and its pending edits.
  EXPECT_EQ(bad->status(), QMKAudioFile::SaveFailed);
  EXPECT_TRUE(bad->encodingChanged());

  // Once the file is sound again, the next save writes the edits.
  QFile::remove(bad->filePath());
  ASSERT_TRUE(QFile::copy(qmktest::fixture(QStringLiteral("flac/xiph.flac")), bad->filePath()));
  host_->list = {bad};
  engine_->startWithItems(host_->list, true, false);
  ASSERT_TRUE(finished());
  EXPECT_EQ(host_->messages, QStringList{"1 file(s) saved."});
  EXPECT_EQ(bad->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(reread(bad->filePath())->title(), QStringLiteral("Edited bad.flac"));
}

// At most four names are listed; from a fifth file on, an ellipsis line follows them.
TEST_F(SaveEngineTest, LostFilesParagraphNamesAtMostFourFiles) {
  struct Case {
    int lost;
    QString paragraph;
  };
  const Case cases[] = {
      {4, QStringLiteral(
              "\n4 file(s) could not be found, including:\nf0.mp3\nf1.mp3\nf2.mp3\nf3.mp3\n")},
      {5,
       QStringLiteral(
           "\n5 file(s) could not be found, including:\nf0.mp3\nf1.mp3\nf2.mp3\nf3.mp3\n\n...\n")},
  };
  for (const Case &c : cases) {
    host_->list.clear();
    // Both the list and the prompter are reset per case; the earlier copies were deleted, so
    // reusing the names f0 to f3 lets the copy succeed.
    prompter_.clear();
    for (int i = 0; i < c.lost; ++i) {
      QMKAudioFilePtr f = add(QStringLiteral("f%1.mp3").arg(i));
      QFile::remove(f->filePath());
    }
    prompter_.answerAlert(0);
    engine_->startWithItems(host_->list, true, false);
    ASSERT_TRUE(finished());
    EXPECT_EQ(engine_->lostFilesTip(), c.paragraph);
    // With nothing saved, the alert is the zero count followed by the paragraph.
    EXPECT_EQ(prompter_.alertTexts().value(0), QStringLiteral("0 file(s) saved.") + c.paragraph);
  }
}

// A legacy-encoded copy marked encodingChanged must be reread under the GBK setting and written
// out converted. A second copy of the same fixture, unmarked and unmodified, must keep its
// in-memory title and its bytes on disk.
TEST_F(SaveEngineTest, LegacyTextIsConvertedBeforeWriting) {
  QMKAudioFilePtr file =
      add(QStringLiteral("legacy.mp3"), QStringLiteral("mp3/legacy-latin1.mp3"), false);
  // Not written, so its values stay as read rather than converted behind the user's back.
  QMKAudioFilePtr untouched =
      add(QStringLiteral("other.mp3"), QStringLiteral("mp3/legacy-latin1.mp3"), false);
  // Captured before the legacy encoding is set, so it is the value as first read.
  const QString titleAsRead = untouched->title();
  const QByteArray bytesAsRead = bytesOf(untouched->filePath());
  QMKLegacyEncoding::setCurrent(TextEncodings::canonicalName(QStringLiteral("GBK")));
  file->setEncodingChanged(true);
  engine_->startWithItems(host_->list, true, false);
  ASSERT_TRUE(finished());
  // Cleared before rereading, so the reread shows what was written, not a new conversion.
  QMKLegacyEncoding::setCurrent(QString());
  QMKAudioFilePtr onDisk = reread(file->filePath());
  EXPECT_EQ(onDisk->title(), QStringLiteral("中文标题"));
  EXPECT_EQ(onDisk->artist(), QStringLiteral("张三"));
  EXPECT_EQ(onDisk->album(), QStringLiteral("Café"));
  EXPECT_EQ(host_->messages, QStringList{"1 file(s) saved."});
  EXPECT_EQ(untouched->title(), titleAsRead);
  EXPECT_EQ(untouched->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(bytesOf(untouched->filePath()), bytesAsRead);
}

TEST_F(SaveEngineTest, CancelInTheProgressSheetStopsBeforeTheNextFile) {
  QMKAudioFilePtr a = add(QStringLiteral("a.mp3"));
  QMKAudioFilePtr b = add(QStringLiteral("b.mp3"));
  QMKAudioFilePtr c = add(QStringLiteral("c.mp3"));
  // The hook runs on the worker just before each write; clicking Cancel on the main thread during
  // a's turn lets a finish but stops before b.
  engine_->saveWillWriteHook = [this](const QMKAudioFilePtr &file, const QString &) {
    if (file->fileName() == QStringLiteral("a.mp3"))
      MainThread::runAndWait([this] { host_->loading->cancelButton()->click(); });
  };
  engine_->startWithItems(host_->list, true, false);
  ASSERT_TRUE(finished());
  EXPECT_FALSE(host_->loading->isVisible());
  // A canceled save posts no message and makes no after-save call.
  EXPECT_TRUE(host_->messages.isEmpty());
  EXPECT_TRUE(host_->afterSave.isEmpty());
  EXPECT_EQ(a->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(b->status(), QMKAudioFile::Modified);
  EXPECT_EQ(c->status(), QMKAudioFile::Modified);
}

TEST_F(SaveEngineTest, OutputFolderChecksSayWhatIsWrong) {
  const QString chosen = dir_.filePath(QStringLiteral("chosen/deeper"));
  // An empty path with the alert on: the prompt asks for a folder, OK opens the chooser and the
  // chosen folder is created, shown and trusted, yet the call still returns false.
  prompter_.answerAlert(0);  // OK: choose a folder
  prompter_.answerChooseFolder(chosen);
  EXPECT_FALSE(engine_->checkFolderAvalable(QString(), true));
  EXPECT_EQ(engine_->lblOutput()->text(), chosen);
  EXPECT_TRUE(QFileInfo(chosen).isDir());
  EXPECT_TRUE(VXTrustedPathStore::sharedStore().aryItems().contains(QUrl::fromLocalFile(chosen)));
  // An empty chooser answer stands for cancelling it, which again gives false.
  prompter_.answerChooseFolder(QString());  // without alert the chooser opens at once
  EXPECT_FALSE(engine_->checkFolderAvalable(QString(), false));

  // A missing folder and a path to a file both get the NotWritablePath alert.
  prompter_.answerAlert(0);
  EXPECT_FALSE(engine_->checkFolderAvalable(dir_.filePath(QStringLiteral("missing")), true));
  prompter_.answerAlert(0);
  EXPECT_FALSE(
      engine_->checkFolderAvalable(qmktest::fixture(QStringLiteral("mp3/notag.mp3")), true));
  EXPECT_TRUE(engine_->checkFolderAvalable(chosen, true));
  EXPECT_EQ(prompter_.alertTexts(),
            (QStringList{"Choose the folder the copies are saved into.", "",
                         Localizer::tr(QStringLiteral("NotWritablePath")), "",
                         Localizer::tr(QStringLiteral("NotWritablePath")), ""}));

  // A folder nobody may write to offers to authorize another one.
  const QString locked = dir_.filePath(QStringLiteral("locked"));
  QDir().mkpath(locked);
  Immutable immutable(locked);
  if (!immutable.ok()) GTEST_SKIP() << "chattr +i is not available here";
  // Copy into the locked folder is selected before checking it.
  engine_->lblOutput()->setText(locked);
  engine_->mtrixOption()->button(1)->setChecked(true);
  engine_->mtrixOutPathDown();
  prompter_.clear();
  prompter_.answerAlert(0);  // Authorize
  prompter_.answerChooseFolder(chosen);
  // Authorize opens a chooser starting at the locked folder with Authorize as its prompt, and the
  // call returns false.
  EXPECT_FALSE(engine_->checkFolderAvalable(locked, true));
  const auto prompts = prompter_.prompts();
  ASSERT_EQ(prompts.size(), 2);
  EXPECT_EQ(prompts.at(0).alert.title, QStringLiteral("Alert"));
  EXPECT_EQ(prompts.at(0).alert.messageText,
            QStringLiteral("The folder cannot be written to. Click Authorize to choose a folder "
                           "Quill Mark may write to."));
  EXPECT_EQ(prompts.at(0).alert.buttons, (QStringList{"Authorize", "Cancel"}));
  EXPECT_EQ(prompts.at(1).chooser.prompt, QStringLiteral("Authorize"));
  EXPECT_EQ(prompts.at(1).chooser.directory, locked);
}

// A sheet for one file and a missing folder: Save raises an alert and saving never starts, so the
// sheet stays open; Cancel closes it, but the typed folder is still stored as the default.
TEST_F(SaveEngineTest, SheetKeepsItsFolderAndStaysOpenOnABadOne) {
  add(QStringLiteral("a.mp3"));
  engine_->startWithItems(host_->list, false, true);
  EXPECT_EQ(engine_->lblTopTip()->text(), QStringLiteral("Saving a.mp3"));
  EXPECT_TRUE(engine_->chkClear()->isHidden());
  engine_->lblOutput()->setText(dir_.filePath(QStringLiteral("missing")));
  engine_->mtrixOption()->button(1)->click();
  prompter_.answerAlert(0);
  engine_->saveDown();
  EXPECT_TRUE(engine_->isVisible());
  EXPECT_FALSE(engine_->isSaving());
  engine_->cancelDown();
  EXPECT_FALSE(engine_->isVisible());
  EXPECT_EQ(UserDefaults::standard().stringForKey(VXConfirmExportWndCtl::DefaultPathKey),
            dir_.filePath(QStringLiteral("missing")));

  // A new sheet starts with the stored folder; a ticked "clear" reaches the main window.
  auto *again = new VXConfirmExportWndCtl(host_.get(), &host_->window);
  // A new sheet starts on the stored folder, with its label disabled.
  EXPECT_EQ(again->lblOutput()->text(), dir_.filePath(QStringLiteral("missing")));
  EXPECT_FALSE(again->lblOutput()->isEnabled());
  again->startWithItems(host_->list, true, true);
  again->chkClear()->setChecked(true);
  again->saveDown();  // in place: the radio group starts on tag 0
  ASSERT_TRUE(qmktest::waitUntil([again] { return !again->isSaving(); }, 30000));
  // The ticked clear box is passed through as true.
  EXPECT_EQ(host_->afterSave, QList<bool>{true});
  // An in-place save opens no folder.
  EXPECT_TRUE(desktop_.calls().isEmpty());
}

// Six legacy files with auto numbering are converted and renumbered. On the worker each object
// must look unchanged just before its write, while a zero-interval timer keeps reading every
// object on the main thread as the table would; afterwards objects and disk both show the new
// title and tracks 01/9 to 06/9.
TEST_F(SaveEngineTest, FilesTheListShowsChangeOnlyInTheirMainThreadStep) {
  const QString kChineseTitle = QStringLiteral("中文标题");
  for (int i = 0; i < 6; ++i) {
    QMKAudioFilePtr file =
        add(QStringLiteral("n%1.mp3").arg(i), QStringLiteral("mp3/legacy-latin1.mp3"), false);
    file->setTrack(QStringLiteral("1/9"));
    file->setBTrackNumAuto(true);
    file->setStatus(QMKAudioFile::Modified);
  }
  const QString titleAsRead = host_->list.first()->title();
  ASSERT_NE(titleAsRead, kChineseTitle);
  // Set after the title is captured, so titleAsRead holds the value as first read.
  QMKLegacyEncoding::setCurrent(TextEncodings::canonicalName(QStringLiteral("GBK")));
  // Just before each write, on the worker: the object the list draws is still as it was.
  QStringList seenBeforeWrite;
  // Records each object's track and title on the worker right before its write.
  engine_->saveWillWriteHook = [&](const QMKAudioFilePtr &file, const QString &) {
    const QMKAudioFile &shown = *file;
    seenBeforeWrite << shown.track() + u'|' + shown.title();
  };
  // Meanwhile the main thread reads every file, as the table does when it repaints.
  QTimer reader;
  int reads = 0;
  // Reads title, track and artwork of every object, so these reads run alongside the worker.
  QObject::connect(&reader, &QTimer::timeout, [&] {
    for (const QMKAudioFilePtr &file : host_->list) {
      const QMKAudioFile &shown = *file;
      reads += int(shown.title().size() + shown.track().size());
      if (const QMKArtworkList *pictures = shown.dicReadInfo().artworkList(QMKField::AlbumImg))
        reads += int(pictures->size());
    }
  });
  reader.start(0);
  engine_->startWithItems(host_->list, true, false);
  ASSERT_TRUE(finished());
  reader.stop();
  QMKLegacyEncoding::setCurrent(QString());

  EXPECT_GT(reads, 0);
  // All six were still 1/9 with their original title when their writes began.
  EXPECT_EQ(seenBeforeWrite, QStringList(6, QStringLiteral("1/9|") + titleAsRead));
  for (int i = 0; i < 6; ++i) {
    const QMKAudioFilePtr &file = host_->list.at(i);
    const QString track = QStringLiteral("%1/9").arg(i + 1, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(file->track(), track);
    EXPECT_EQ(file->title(), kChineseTitle);
    EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);
    const QMKAudioFilePtr onDisk = reread(file->filePath());
    EXPECT_EQ(onDisk->track(), track);
    EXPECT_EQ(onDisk->title(), kChineseTitle);
  }
}

// An edit made on the main thread while a is being written must survive: the disk keeps the values
// taken for that write, while the object keeps the new title and stays Modified for the next save.
TEST_F(SaveEngineTest, AnEditMadeWhileTheFileIsWrittenStaysForTheNextSave) {
  QMKAudioFilePtr a = add(QStringLiteral("a.mp3"));
  QMKAudioFilePtr b = add(QStringLiteral("b.mp3"));
  engine_->saveWillWriteHook = [&](const QMKAudioFilePtr &file, const QString &) {
    if (file == a) MainThread::runAndWait([&] { a->setTitle(QStringLiteral("Typed meanwhile")); });
  };
  engine_->startWithItems(host_->list, true, false);
  ASSERT_TRUE(finished());
  EXPECT_EQ(reread(a->filePath())->title(), QStringLiteral("Edited a.mp3"));
  EXPECT_EQ(a->title(), QStringLiteral("Typed meanwhile"));
  EXPECT_EQ(a->status(), QMKAudioFile::Modified);
  EXPECT_EQ(b->status(), QMKAudioFile::AsOnDisk);
}
