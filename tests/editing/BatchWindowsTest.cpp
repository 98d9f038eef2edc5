// The batch tools' sheets on their own: the rename pane's pattern and menus, the find and
// replace scope with its tag chooser.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "EditorTestHost.h"
#include "editing/VXFindAndReplaceWndCtl.h"
#include "editing/VXRenameViewCtl.h"
#include "editing/VXTagsSelectorWndCtl.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/UserDefaults.h"

// A scripted prompter is in scope, so every alert is answered from its script instead of waiting
// for a user. The test covers the preview, the saved defaults, each token's menu and the refusal
// of an empty pattern.
TEST(RenamePane, PatternEditsMenusAndPreview) {
  ScriptedPrompter prompter;
  ScopedPrompter scoped(&prompter);
  VXRenameViewCtl pane;
  auto file = std::make_shared<QMKAudioFile>();
  file->setFilePath("/m/x.mp3");
  file->setTrack("3/10");
  file->setTitle("Song");
  pane.flushWithAudioItem(file);
  // Tokens are separated by commas. With track "3/10", Track gives "3" in the default style, and
  // "_" joins it to the title: "3_Song" plus the original extension.
  pane.tokenField()->setText("Track,_,Title");
  // The handler is called directly, which updates the preview and saves the pattern as the last
  // one used.
  pane.controlTextDidChange();
  EXPECT_EQ(pane.previewLabel()->text(), "3_Song.mp3");
  EXPECT_EQ(UserDefaults::standard().stringForKey(VXRenameViewCtl::LastTokenKey), "Track,_,Title");

  QMenu *menu = pane.menuForToken("Track");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "set Menu");
  QStringList styles;
  // A trailing "*" marks the checked style, so the list records both the order of the styles and
  // the current one.
  for (QAction *a : menu->actions()) styles << a->text() + (a->isChecked() ? "*" : "");
  EXPECT_EQ(styles, QStringList({"x*", "0x", "00x"}));
  // Index 2 is "00x", so track 3 becomes "003", and that choice is saved as the last track format.
  menu->actions()[2]->trigger();
  EXPECT_EQ(pane.previewLabel()->text(), "003_Song.mp3");
  EXPECT_EQ(UserDefaults::standard().stringForKey(VXRenameViewCtl::LastTrackFmtKey), "00x");
  // Title has no style menu, while DateModified offers eight choices.
  EXPECT_EQ(pane.menuForToken("Title"), nullptr);
  ASSERT_NE(pane.menuForToken("DateModified"), nullptr);
  EXPECT_EQ(pane.menuForToken("DateModified")->actions().size(), 8);

  // An emptied pattern is refused and starts again from the file name.
  prompter.answerAlert(0);
  pane.tokenField()->clear();
  pane.controlTextDidChange();
  EXPECT_EQ(prompter.alertTexts(),
            QStringList({"The pattern cannot be empty; it starts again from the file name.", ""}));
  EXPECT_EQ(pane.tokenField()->text(), "Filename");
  EXPECT_EQ(pane.previewLabel()->text(), "x.mp3");
  EXPECT_TRUE(prompter.errors().isEmpty());
}

// fr works over the test host, whose list and selection are the one file. A replace acts on that
// file and shows up in the host's reload count.
TEST(FindAndReplaceSheet, EmptySearchScopeAndChooser) {
  ScriptedPrompter prompter;
  ScopedPrompter scoped(&prompter);
  EditorTestHost host;
  auto file = std::make_shared<QMKAudioFile>();
  file->setTitle("Title 1");
  host.list = {file};
  host.selected = file;
  VXFindAndReplaceWndCtl fr(&host);

  // With an empty Find field, the button raises one alert and changes nothing. Its answer is
  // queued first.
  prompter.answerAlert(0);
  fr.findReplaceClicked();
  EXPECT_EQ(prompter.alertTexts(), QStringList({"The \"Find\" Field is required!", ""}));

  // Tick Title and Album in the chooser and press Done.
  QTimer::singleShot(0, [&] {
    // Runs from the event loop while pbtnWhereClicked below waits on the chooser. Buttons 0 and 3
    // are Title and Album.
    VXTagsSelectorWndCtl *chooser = fr.tagsSelector();
    chooser->mtrixTags()->button(0)->setChecked(true);
    chooser->mtrixTags()->button(3)->setChecked(true);
    chooser->doneClicked();
  });
  fr.pbtnWhere()->setCurrentIndex(1);
  fr.pbtnWhereClicked(1);
  EXPECT_EQ(fr.whereType(), 1);
  // Title and Album are bits 0 and 3, which gives 1 + 8 = 0x9. The combo lists the chosen names,
  // each followed by a comma.
  EXPECT_EQ(fr.specifyTagsValue(), 0x9u);
  EXPECT_EQ(fr.pbtnWhere()->itemText(1), "Title,Album,");

  // Nothing ticked counts as Cancel: back to all tags.
  QTimer::singleShot(0, [&] {
    for (QAbstractButton *b : fr.tagsSelector()->mtrixTags()->buttons()) b->setChecked(false);
    fr.tagsSelector()->doneClicked();
  });
  fr.pbtnWhereClicked(1);
  EXPECT_EQ(fr.whereType(), 0);
  EXPECT_EQ(fr.pbtnWhere()->currentIndex(), 0);

  // Replacing "1" with "2" turns "Title 1" into "Title 2" and causes one library reload.
  fr.lblFind()->setText("1");
  fr.lblReplace()->setText("2");
  fr.findReplaceClicked();
  EXPECT_EQ(file->title(), "Title 2");
  EXPECT_EQ(host.reloads, 1);
  EXPECT_TRUE(prompter.errors().isEmpty());
}
