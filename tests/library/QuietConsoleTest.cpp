// Showing, editing and saving values with accented letters prints nothing at the default
// logging rules: the console is for real problems.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTableView>

#include "LibraryTestSupport.h"
#include "library/VXConfirmExportWndCtl.h"
#include "support/MessageCollector.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKLegacyEncoding.h"

using qmktest::MessageCollector;

TEST_F(LibraryTest, AccentedValuesAreShownEditedAndSavedWithoutConsoleOutput) {
  // Rules set by the environment would change what this checks.
  if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) GTEST_SKIP() << "QT_LOGGING_RULES set";
  QMKLegacyEncoding::setCurrent(QString());
  const QString accented = QString::fromUtf16(u"Cr\u00E8me br\u00FBl\u00E9e \u00C6r\u00F8");
  fillLibrary({{{"Title", accented}, {"Artist", accented}, {"Album", accented}},
               {{"Title", "plain"}, {"Genre", accented}}});

  MessageCollector log;
  auto *table = lib_->findChild<QTableView *>();
  ASSERT_TRUE(table);
  table->grab();  // paints every visible cell
  lib_->selectRows({0});
  qmktest::drainEvents();
  lib_->selectRows({1});
  qmktest::drainEvents();
  lib_->aryItems()[0]->setStatus(QMKAudioFile::Modified);
  wnd_->saveToFileDown();
  ASSERT_TRUE(qmktest::waitUntil([&] { return !wnd_->confirmWndCtl()->isSaving(); }, 30000));
  qmktest::drainEvents();

  EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join(u'\n').toStdString();
  // The same line is there for whoever asks for the model's debug lines.
  QLoggingCategory::setFilterRules(QStringLiteral("qm.tagmodel.debug=true"));
  QMKLegacyEncoding::setCurrent(QStringLiteral("GBK"));
  table->grab();
  QLoggingCategory::setFilterRules(QString());
  QMKLegacyEncoding::setCurrent(QString());
  EXPECT_FALSE(log.messages.filter(QStringLiteral("qm.tagmodel: encode error")).isEmpty());
}
