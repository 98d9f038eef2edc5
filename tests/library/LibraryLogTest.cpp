// The library's import lines are debug lines of its own category: silent at the default
// logging rules, there for whoever turns "qm.library" on.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "LibraryTestSupport.h"
#include "support/MessageCollector.h"
#include "support/TestSupport.h"

TEST_F(LibraryTest, ImportLinesAreLibraryDebugLines) {
  if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) GTEST_SKIP() << "QT_LOGGING_RULES set";
  const QString file = makeFile(QStringLiteral("one.mp3"));
  const QStringList paths = {file, file, dir_.filePath(QStringLiteral("missing.mp3"))};
  qmktest::MessageCollector log;
  const QStringList &lines = log.messages;
  importAndWait(paths, -1);
  EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();

  lib_->clearLibraryDown();
  QLoggingCategory::setFilterRules(QStringLiteral("qm.library.debug=true"));
  importAndWait(paths, -1);
  QLoggingCategory::setFilterRules(QString());
  EXPECT_EQ(lines.filter(QStringLiteral("qm.library: already exsist...")).size(), 1)
      << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines.filter(QStringLiteral("qm.library: lstat error: ")).size(), 1);
}
