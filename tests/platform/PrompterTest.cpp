/*
 * Tests the prompter and desktop services that code reaches through Prompter::shared and
 * Desktop::shared. ScriptedPrompter takes queued answers in order and records every prompt it is
 * shown. When a prompt has no matching answer, it logs an error and answers as cancelled.
 * ScopedPrompter installs a prompter for one scope and restores the previous one.
 * Desktop::setShared swaps in the same way and returns the desktop it replaced, and
 * RecordingDesktop keeps the targets of each action.
 */
#include <gtest/gtest.h>

#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"

namespace {

Prompter::Alert conflictQuestion() {
  Prompter::Alert alert;
  alert.style = Prompter::Alert::Style::Critical;
  alert.messageText = "A file named \"a.mp3\" already exists.";
  alert.informativeText = "Replacing it overwrites its contents.";
  alert.buttons = {"Replace", "Stop", "Keep Both Files"};
  alert.checkBoxTitle = "Apply all";
  return alert;
}

TEST(ScriptedPrompter, AnswersInOrderAndRecordsWhatWasShown) {
  ScriptedPrompter script;
  ScopedPrompter installed(&script);
  // Answers are used in queue order, one per prompt. The alert gets button index 2 with the box
  // ticked, the open panel gets the two files, the chooser gets the folder, and the save panel
  // gets an empty path for a cancel.
  script.answerAlert(2, true);
  script.answerOpenFiles({"/m/a.mp3", "/m/b.flac"});
  script.answerChooseFolder("/out");
  script.answerSaveFile({});  // cancelled

  const auto answer = Prompter::shared().runAlert(conflictQuestion());
  EXPECT_EQ(answer.button, 2);
  EXPECT_TRUE(answer.checkBoxChecked);

  Prompter::Chooser open;
  open.allowsMultipleSelection = true;
  open.allowedExtensions = {"mp3", "flac"};
  EXPECT_EQ(Prompter::shared().openFiles(open), (QStringList{"/m/a.mp3", "/m/b.flac"}));
  Prompter::Chooser folder;
  folder.prompt = "Authorize";
  EXPECT_EQ(Prompter::shared().chooseFolder(folder), "/out");
  EXPECT_TRUE(Prompter::shared().saveFile({}).isEmpty());

  EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
  EXPECT_EQ(script.pendingAnswers(), 0);
  const auto prompts = script.prompts();
  ASSERT_EQ(prompts.size(), 4);
  EXPECT_EQ(prompts[0].alert.buttons, (QStringList{"Replace", "Stop", "Keep Both Files"}));
  EXPECT_EQ(prompts[0].alert.checkBoxTitle, "Apply all");
  EXPECT_EQ(prompts[1].chooser.allowedExtensions, (QStringList{"mp3", "flac"}));
  EXPECT_EQ(prompts[2].kind, Prompter::Kind::ChooseFolder);
  EXPECT_EQ(prompts[2].chooser.prompt, "Authorize");
  EXPECT_EQ(script.alertTexts(), (QStringList{"A file named \"a.mp3\" already exists.",
                                              "Replacing it overwrites its contents."}));
}

TEST(ScriptedPrompter, AnUnexpectedPromptIsRecordedAndAnsweredAsCancelled) {
  ScriptedPrompter script;
  // With nothing queued the question is cancelled, which answers with the last button's index: 1
  // of two buttons here, 2 of three below.
  EXPECT_EQ(script.ask("Clear all tags?", {}, {"Confirm", "Cancel"}), 1);
  EXPECT_TRUE(script.openFiles({}).isEmpty());

  script.answerChooseFolder("/out");
  auto q = conflictQuestion();
  q.checkBoxChecked = true;
  // An answer of the wrong kind is neither used nor dropped. The alert gets the cancelled answer,
  // and its check box keeps the value it came in with.
  const auto wrongKind = script.runAlert(q);  // the folder answer is not for an alert
  EXPECT_EQ(wrongKind.button, 2);
  EXPECT_TRUE(wrongKind.checkBoxChecked);  // left as it was
  EXPECT_EQ(script.pendingAnswers(), 1);   // and kept for the folder chooser
  EXPECT_EQ(script.chooseFolder({}), "/out");

  script.answerAlert(3);  // the alert has no fourth button
  EXPECT_EQ(script.runAlert(conflictQuestion()).button, 2);

  const QStringList errors = script.errors();
  // There is one error per mismatch, in order: the unanswered question, the unanswered open panel,
  // the wrong-kind answer and the out-of-range button. The folder chooser found its kept answer
  // and logged nothing.
  ASSERT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
  EXPECT_TRUE(errors[0].contains("Clear all tags?"));
  EXPECT_TRUE(errors[1].startsWith("unexpected open panel"));
  EXPECT_TRUE(errors[2].startsWith("alert shown while the next answer is for the folder chooser"));
  EXPECT_TRUE(errors[3].contains("no button 3"));
}

TEST(SharedServices, InstallingReturnsThePreviousOneAndScopesRestoreIt) {
  Prompter *before = &Prompter::shared();
  {
    ScriptedPrompter script;
    ScopedPrompter installed(&script);
    EXPECT_EQ(&Prompter::shared(), &script);
  }
  EXPECT_EQ(&Prompter::shared(), before);
  // Without an installed prompter nothing blocks: every prompt is cancelled.
  Prompter::Alert alert;
  alert.buttons = {"OK", "Cancel"};
  // The default prompter cancels without blocking, so index 1 is the last of the two buttons.
  EXPECT_EQ(Prompter::shared().runAlert(alert).button, 1);
  EXPECT_TRUE(Prompter::shared().chooseFolder({}).isEmpty());

  RecordingDesktop desktop;
  Desktop *previous = Desktop::setShared(&desktop);
  Desktop::shared().openURL(QUrl("https://musicbrainz.org/release/x"));
  Desktop::shared().revealFile("/m/a.mp3");
  Desktop::shared().previewFile("/m/b.mp3");
  // Restoring the previous desktop hands back the one that was installed, the recording desktop.
  EXPECT_EQ(Desktop::setShared(previous), &desktop);
  EXPECT_EQ(desktop.targets(RecordingDesktop::Action::OpenURL),
            QStringList{"https://musicbrainz.org/release/x"});
  EXPECT_EQ(desktop.targets(RecordingDesktop::Action::RevealFile), QStringList{"/m/a.mp3"});
  EXPECT_EQ(desktop.targets(RecordingDesktop::Action::PreviewFile), QStringList{"/m/b.mp3"});
}

}  // namespace
