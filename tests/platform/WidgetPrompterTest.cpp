/*
 * Runs a real QMessageBox through WidgetPrompter and answers it from a timer, since runAlert
 * blocks in the alert's own event loop until a click. clickWhenShown reschedules itself until the
 * box is the active modal widget. It then records the buttons, ticks the check box if asked and
 * clicks by title.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <memory>

#include "platform/widgets/WidgetPrompter.h"
#include "support/TestSupport.h"

namespace {

// Clicks `title` in the next alert, ticking its check box first when asked.
void clickWhenShown(const QString &title, bool tick, QStringList *seen) {
  QTimer::singleShot(0, qApp, [=] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) {
      clickWhenShown(title, tick, seen);  // not up yet
      return;
    }
    for (QAbstractButton *b : box->buttons()) *seen << b->text();
    if (tick && box->checkBox()) box->checkBox()->setChecked(true);
    for (QAbstractButton *b : box->buttons())
      if (b->text() == title) b->click();
  });
}

TEST(WidgetPrompter, ReturnsTheIndexOfTheClickedButtonAndTheCheckBox) {
  WidgetPrompter prompter;
  Prompter::Alert alert;
  alert.messageText = "A file with this name exists.";
  alert.buttons = {"Replace", "Stop", "Keep Both Files"};
  alert.checkBoxTitle = "Apply all";
  QStringList seen;
  clickWhenShown("Stop", true, &seen);
  const auto result = prompter.runAlert(alert);
  // Stop sits at index 1 in alert.buttons. The seen texts are sorted below because the box may lay
  // its buttons out in another order.
  EXPECT_EQ(result.button, 1);
  EXPECT_TRUE(result.checkBoxChecked);
  seen.sort();
  EXPECT_EQ(seen, (QStringList{"Keep Both Files", "Replace", "Stop"}));

  // Asked from a worker, the alert still runs on the main thread.
  int fromWorker = -1;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    fromWorker = prompter.ask("Continue?", {}, {"Yes", "No"});
  }));
  seen.clear();
  // The click is scheduled before the worker starts and retries until the alert opens on the main
  // thread.
  clickWhenShown("No", false, &seen);
  worker->start();
  ASSERT_TRUE(qmktest::waitUntil([&] { return worker->isFinished(); }));
  EXPECT_EQ(fromWorker, 1);
}

}  // namespace
