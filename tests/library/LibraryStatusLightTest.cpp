// The status lights: a file that cannot be read shows the warning light with the reason in
// its tool tip, and every light says what it means.
#include <QFile>
#include <QIcon>

#include "LibraryTestSupport.h"
#include "library/VXLibraryTableModel.h"
#include "library/VXStatusImages.h"
#include "support/TestSupport.h"

TEST_F(LibraryTest, UnreadableFilesShowTheWarningLightWithTheReason) {
  const QString junk = dir_.filePath(QStringLiteral("notes.flac"));
  {
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("These are shopping notes, not audio.\n");
  }
  const QString good = makeFile(QStringLiteral("good.mp3"));
  importAndWait({junk, good}, -1);
  ASSERT_EQ(names(lib_->aryItems()), (QStringList{"notes.flac", "good.mp3"}));
  const auto unreadable = lib_->aryItems()[0];
  ASSERT_TRUE(unreadable->readFailed());
  ASSERT_FALSE(lib_->aryItems()[1]->readFailed());

  VXLibraryTableModel *model = lib_->tableModel();
  const int status = model->columnOf(QStringLiteral("Status"));
  auto light = [&](int row) {
    return model->index(row, status).data(Qt::DecorationRole).value<QIcon>().cacheKey();
  };
  auto tip = [&](int row) { return model->index(row, status).data(Qt::ToolTipRole).toString(); };
  EXPECT_EQ(light(0), VXStatusImages::imageForStatus(QMKAudioFile::Missing, false).cacheKey());
  EXPECT_EQ(light(1), VXStatusImages::imageForStatus(QMKAudioFile::AsOnDisk, false).cacheKey());
  EXPECT_TRUE(tip(0).contains(unreadable->readError().message)) << qPrintable(tip(0));
  EXPECT_TRUE(tip(0).contains(QStringLiteral("notes.flac"))) << qPrintable(tip(0));

  // Every status has its own tool tip.
  const auto file = lib_->aryItems()[1];
  QStringList tips;
  for (int s : {QMKAudioFile::AsOnDisk, QMKAudioFile::Modified, QMKAudioFile::Missing,
                QMKAudioFile::SaveFailed}) {
    file->setStatus(s);
    tips << tip(1);
  }
  tips.removeDuplicates();
  EXPECT_EQ(tips.size(), 4);
  EXPECT_FALSE(tips.contains(QString()));

  // Edited, the unreadable file shows the red light like any other edited file.
  unreadable->setStatus(QMKAudioFile::Modified);
  EXPECT_EQ(light(0), VXStatusImages::imageForStatus(QMKAudioFile::Modified, false).cacheKey());
}
