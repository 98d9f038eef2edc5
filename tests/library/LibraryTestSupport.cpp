/*
 * Builds the library fixture and its helpers. SetUp installs the scripted prompter and the shared
 * desktop before building the window, and TearDown removes them in reverse order, then fails the
 * test if the prompter logged errors or still holds unused scripted answers. Helpers copy fixture
 * files into the temporary folder and either import them, waiting for the import to finish, or
 * load tags straight into the library.
 */
#include "LibraryTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include "library/VXStatusTipsLabel.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

void LibraryTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  scopedPrompter_ = std::make_unique<ScopedPrompter>(&prompter_);
  Desktop::setShared(&desktop_);
  recreateWindow();
}

void LibraryTest::recreateWindow() {
  // The old window is destroyed before the new one is built, so two windows never exist at once.
  wnd_.reset();
  wnd_ = std::make_unique<MainWndController>();
  // lib_ is re-read from the new window, since the old one came from the window just destroyed.
  lib_ = wnd_->libViewCtl();
  wnd_->show();
  qmktest::drainEvents();
}

void LibraryTest::TearDown() {
  // The window goes first, so its teardown still sees the desktop and the prompter.
  wnd_.reset();
  Desktop::setShared(nullptr);
  scopedPrompter_.reset();
  EXPECT_EQ(prompter_.errors(), QStringList());
  EXPECT_EQ(prompter_.pendingAnswers(), 0);
}

QString LibraryTest::makeFile(const QString &name, const QString &fixture) {
  const QString path = dir_.filePath(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QFile::copy does not overwrite an existing file, so a leftover copy is removed first.
  QFile::remove(path);
  EXPECT_TRUE(QFile::copy(qmktest::fixture(fixture), path)) << qPrintable(path);
  return path;
}

QStringList LibraryTest::makeFiles(int count, const QString &prefix) {
  QStringList out;
  // For example, makeFiles(2, "new") yields new0.mp3 and new1.mp3.
  for (int i = 0; i < count; ++i) out << makeFile(QStringLiteral("%1%2.mp3").arg(prefix).arg(i));
  return out;
}

void LibraryTest::importAndWait(const QStringList &paths, int index) {
  lib_->loadMediasWithPaths(paths, index);
  // An ASSERT inside a void helper only leaves the helper, so a timed-out import is reported but
  // the calling test keeps running.
  ASSERT_TRUE(qmktest::waitUntil([this] { return !lib_->isImporting(); }, 20000));
}

void LibraryTest::fillLibrary(const QList<QMap<QString, QString>> &fields) {
  QMKAudioFileList items;
  int i = 0;
  for (const auto &values : fields) {
    // The default name uses the entry's position, f0.mp3, f1.mp3 and so on, counting entries whose
    // file failed to load.
    const QString name = values.value(QStringLiteral("name"), QStringLiteral("f%1.mp3").arg(i));
    ++i;
    auto item = QMKAudioFileMgr::createAudioFileWithPath(makeFile(name), true);
    EXPECT_TRUE(item);
    if (!item) continue;
    for (auto it = values.begin(); it != values.end(); ++it)
      if (it.key() != QStringLiteral("name")) item->dicReadInfo().setText(it.key(), it.value());
    items.append(item);
  }
  lib_->setAryItems(items);
}

QStringList LibraryTest::names(const QMKAudioFileList &list) {
  QStringList out;
  for (const auto &item : list) out << item->fileName();
  return out;
}

QString LibraryTest::statusMessage() const {
  return wnd_->bottomTipsLbl()->messageText();
}
