/*
 * Tests the tabbed editing area on its own and the main window's handling of its panes.
 * RecordingPane stands in for a real pane: it logs each file it is shown and each write-back into
 * a shared string list, and returns whatever apply-all records a test puts in its public lists.
 * The standalone tests build a VXEditingTabs and check three things: tab, serialize and apply-all
 * orders come from the slot, not from the order panes arrive in; numbered actions move between
 * tabs; and previous and next actions stop at the ends. The window tests add panes after a file is
 * shown, then change the library selection. They check the order of write and show calls, the
 * apply-all merge into every file, and the file-information window built by summaryWndFactory.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "LibraryTestSupport.h"
#include "editing/VXBaseTabItemViewCtl.h"
#include "editing/VXEditorViewController.h"
#include "library/VXEditingTabs.h"
#include "support/TestSupport.h"

namespace {

using Slot = VXEditingTabs::Slot;

// A pane that records what the window hands it.
class RecordingPane : public VXBaseTabItemViewCtl {
 public:
  // log may be null, in which case the pane records nothing; tests that only look at order or
  // apply-all pass none.
  explicit RecordingPane(QString name, QStringList *log = nullptr)
      : name_(std::move(name)), log_(log) {}
  // The base handler runs first so the pane keeps its normal behaviour, then the call is logged as
  // "name:show:file", with "-" standing for a null file.
  void flushWithAudioItem(const QMKAudioFilePtr &file) override {
    VXBaseTabItemViewCtl::flushWithAudioItem(file);
    if (log_) *log_ << name_ + ":show:" + (file ? file->fileName() : QStringLiteral("-"));
  }
  // Only logs the call; nothing is written into the file.
  void serializeToAudioItem() override {
    if (log_) *log_ << name_ + ":write";
  }
  // Both return the public lists below unchanged, so each test decides what this pane offers for
  // applying to all files.
  VXApplyAllItems getApplyAllItems() override { return records; }
  VXApplyAllItems getURLCusApplyAllItems() override { return urlRecords; }

  VXApplyAllItems records;
  VXApplyAllItems urlRecords;

 private:
  QString name_;
  QStringList *log_;
};

// Tab texts in index order, used to compare the visible order against the expected slot order.
QStringList tabTitles(const QTabWidget &tabs) {
  QStringList out;
  for (int i = 0; i < tabs.count(); ++i) out << tabs.tabText(i);
  return out;
}

}  // namespace

// The panes arrive shuffled, but tabs follow slot order, while serializing uses its own order
// (General, Artwork, Lyrics, Additional, Advanced, Custom Tags) and apply-all uses the same minus
// Custom Tags.
TEST(EditingTabs, SlotsKeepTheirOrderWhateverOrderPanesArriveIn) {
  VXEditingTabs tabs;
  QMap<Slot, RecordingPane *> p;
  const QList<QPair<Slot, QString>> arrivals = {
      {Slot::Lyrics, "Lyrics"},   {Slot::Advanced, "Advanced"},
      {Slot::General, "General"}, {Slot::CustomTags, "Custom Tags"},
      {Slot::Artwork, "Artwork"}, {Slot::Additional, "Additional"}};
  for (const auto &[slot, title] : arrivals) {
    p[slot] = new RecordingPane(title);
    tabs.addPane(slot, p[slot], title);
  }
  EXPECT_EQ(tabTitles(tabs),
            QStringList({"General", "Additional", "Advanced", "Custom Tags", "Artwork", "Lyrics"}));
  EXPECT_EQ(tabs.indexOfSlot(Slot::CustomTags), 3);
  const QList<VXBaseTabItemViewCtl *> serialize = {p[Slot::General],  p[Slot::Artwork],
                                                   p[Slot::Lyrics],   p[Slot::Additional],
                                                   p[Slot::Advanced], p[Slot::CustomTags]};
  EXPECT_EQ(tabs.panesInSerializeOrder(), serialize);
  const QList<VXBaseTabItemViewCtl *> applyAll = {
      p[Slot::General], p[Slot::Artwork], p[Slot::Additional], p[Slot::Advanced], p[Slot::Lyrics]};
  EXPECT_EQ(tabs.applyAllPanes(), applyAll);

  // One numbered item per tab, following the tabs as they come.
  for (int i = 0; i < 6; ++i) {
    // Tab i gets the shortcut Ctrl+(1+i), so index 4 is Ctrl+5, and its text matches the tab
    // title; index 6, past the six tabs, has no action.
    ASSERT_TRUE(tabs.tabAction(i));
    EXPECT_EQ(tabs.tabAction(i)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
    EXPECT_EQ(tabs.tabAction(i)->text(), tabs.tabText(i));
  }
  EXPECT_EQ(tabs.tabAction(6), nullptr);
  // Triggering the action for index 4 (Artwork) makes it the current tab.
  tabs.tabAction(4)->trigger();
  EXPECT_EQ(tabs.currentIndex(), 4);
}

TEST(EditingTabs, PreviousAndNextStopAtTheEnds) {
  VXEditingTabs tabs;
  tabs.addPane(Slot::General, new RecordingPane("g"), "General");
  tabs.addPane(Slot::Advanced, new RecordingPane("a"), "Advanced");
  tabs.addPane(Slot::CustomTags, new RecordingPane("c"), "Custom Tags");
  struct Step {
    QAction *action;
    int expected;
  };
  // Starting on tab 0, previous stays at 0, next climbs to 2 and then stays at 2, so neither
  // action wraps around.
  const QList<Step> steps = {{tabs.previousTabAction(), 0},
                             {tabs.nextTabAction(), 1},
                             {tabs.nextTabAction(), 2},
                             {tabs.nextTabAction(), 2},
                             {tabs.previousTabAction(), 1}};
  for (const Step &s : steps) {
    s.action->trigger();
    EXPECT_EQ(tabs.currentIndex(), s.expected);
  }
  // Indices 7 and -1 are out of range and leave the current tab at 1.
  tabs.selectTab(7);
  tabs.selectTab(-1);
  EXPECT_EQ(tabs.currentIndex(), 1);
}

class MainWindowTabsTest : public LibraryTest {};

TEST_F(MainWindowTabsTest, KeyboardMovesBetweenTabs) {
  const QStringList titles = tabTitles(*wnd_->editingArea());
  EXPECT_EQ(titles.mid(0, 4), QStringList({"General", "Additional", "Advanced", "Custom Tags"}));
  wnd_->activateWindow();
  // The keys are sent only once the window is active, so its shortcuts can fire.
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd_.get(), 10000));
  const int custom = wnd_->editingArea()->indexOfSlot(Slot::CustomTags);
  EXPECT_EQ(custom, 3);
  struct Key {
    QKeyCombination key;
    int expected;
  };
  // PageDown and PageUp with Ctrl stop at the ends like the actions; Ctrl+4 reaches index 3, and
  // Ctrl+9, with no ninth tab, leaves the 0 set by the Ctrl+1 before it.
  const QList<Key> keys = {{Qt::CTRL | Qt::Key_PageDown, 1}, {Qt::CTRL | Qt::Key_PageDown, 2},
                           {Qt::CTRL | Qt::Key_PageUp, 1},   {Qt::CTRL | Qt::Key_PageUp, 0},
                           {Qt::CTRL | Qt::Key_PageUp, 0},   {Qt::CTRL | Qt::Key_4, 3},
                           {Qt::CTRL | Qt::Key_1, 0},        {Qt::CTRL | Qt::Key_9, 0}};
  for (const Key &k : keys) {
    QTest::keyClick(wnd_.get(), k.key.key(), k.key.keyboardModifiers());
    EXPECT_EQ(wnd_->selectedTabItemIndex(), k.expected) << k.key.key();
  }
  wnd_->customTagsAction()->trigger();
  EXPECT_EQ(wnd_->selectedTabItemIndex(), custom);
  // -1 is ignored, so the Custom Tags index set by the action stays.
  wnd_->setSelectedTabItemIndex(-1);
  EXPECT_EQ(wnd_->selectedTabItemIndex(), custom);
}

TEST_F(MainWindowTabsTest, RegisteredPanesFollowTheSelectionInOrder) {
  QStringList log;
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  lib_->selectRows({0});
  qmktest::drainEvents();
  // Added late, the pane still starts on the shown file.
  wnd_->addEditorPane(Slot::CustomTags, new RecordingPane("cus", &log), "Custom Tags");
  wnd_->addEditorPane(Slot::Additional, new RecordingPane("add", &log), "Additional");
  EXPECT_EQ(log, QStringList({"cus:show:a.mp3", "add:show:a.mp3"}));
  log.clear();

  lib_->selectRows({1});
  qmktest::drainEvents();
  // On a selection change, every pane writes back before any is shown the new file, and both
  // passes follow slot order: Additional before Custom Tags, although Custom Tags was added first.
  EXPECT_EQ(log, QStringList({"add:write", "cus:write", "add:show:b.mp3", "cus:show:b.mp3"}));
}

TEST_F(MainWindowTabsTest, ApplyAllAsksEveryPaneAndTheCustomPaneLast) {
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  auto *additional = new RecordingPane("add");
  auto *custom = new RecordingPane("cus");
  wnd_->addEditorPane(Slot::Additional, additional, "Additional");
  wnd_->addEditorPane(Slot::CustomTags, custom, "Custom Tags");
  // With every record list empty nothing counts as selected; a single URL record on the custom
  // pane is enough to turn it true.
  EXPECT_FALSE(wnd_->isAnyApplyallSelected());
  custom->urlRecords = {VXApplyAllItem::text("HOME", "https://example.org/")};
  EXPECT_TRUE(wnd_->isAnyApplyallSelected());
  additional->records = {VXApplyAllItem::text("Conductor", "Solti")};
  custom->records = {VXApplyAllItem::text("MOODY", "blue")};

  // Every filtered file receives the Additional record as read-info text, the custom record in its
  // custom tags and the URL record in its URL custom tags, and is flagged as encoding-changed.
  wnd_->flushApplyAllAttrib();
  for (const auto &file : lib_->filteredItems()) {
    EXPECT_EQ(file->dicReadInfo().text("Conductor"), "Solti");
    EXPECT_EQ(file->dicCustomTags().value("MOODY"), "blue");
    EXPECT_EQ(file->dicURLCustomTags().value("HOME"), "https://example.org/");
    EXPECT_TRUE(file->encodingChanged());
  }
}

TEST_F(MainWindowTabsTest, FileInformationWindowComesFromTheHookAndFollowsTheSelection) {
  QStringList log;
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  // Without a window to show, the action does nothing.
  wnd_->summaryWndFactory = nullptr;
  wnd_->fileInfoAction()->trigger();
  int made = 0;
  // The factory parents the pane as a separate top-level window and counts its calls.
  wnd_->summaryWndFactory = [&](QWidget *parent) {
    ++made;
    auto *pane = new RecordingPane("info", &log);
    pane->setParent(parent, Qt::Window);
    return pane;
  };
  wnd_->fileInfoAction()->trigger();  // no selection yet
  // With nothing selected, triggering the action shows no file.
  EXPECT_TRUE(log.isEmpty());
  lib_->selectRows({0});
  qmktest::drainEvents();
  // A window that has not been shown is not told about selection changes.
  EXPECT_TRUE(log.isEmpty());  // not shown, not told
  wnd_->fileInfoAction()->trigger();
  lib_->selectRows({1});
  qmktest::drainEvents();
  lib_->showInfoDown();
  // The first trigger shows a.mp3, the new selection shows b.mp3, and showInfoDown shows it again,
  // all through one window: the factory ran once.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(log, QStringList({"info:show:a.mp3", "info:show:b.mp3", "info:show:b.mp3"}));
  ASSERT_TRUE(wnd_->summaryViewCtl());
  EXPECT_TRUE(wnd_->summaryViewCtl()->isVisible());
  // mainCtl is the main window seen through its VXEditorHost base.
  EXPECT_EQ(wnd_->summaryViewCtl()->mainCtl(), static_cast<VXEditorHost *>(wnd_.get()));
}
