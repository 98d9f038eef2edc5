/*
 * Checks the CSV writer. appendLine quotes every field, doubles any quote inside a field, and ends
 * each record with a newline. writeNewFile never overwrites a file: it picks a free numbered name
 * instead. When it fails, it returns an empty path, fills in the error and creates no folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "editing/engine/VXCsvWriter.h"

TEST(CsvWriter, QuotesEveryFieldAndEndsEveryLine) {
  QByteArray out;
  // A comma or a quote inside a field survives because the whole field is wrapped in quotes. The
  // accented last field appears as its encoded bytes, with nothing escaped.
  VXCsvWriter::appendLine(out, {"a,b", "say \"hi\"", "", "é"});
  VXCsvWriter::appendLine(out, {"x"});
  EXPECT_EQ(out, "\"a,b\",\"say \"\"hi\"\"\",\"\",\"\xC3\xA9\"\n\"x\"\n");
}

TEST(CsvWriter, NeverReplacesAFileAndLeavesNoPartialOne) {
  QTemporaryDir dir;
  const QString base = dir.filePath("lib");
  EXPECT_EQ(VXCsvWriter::writeNewFile(base, "csv", "1"), base + ".csv");
  // A path that already ends in ".csv" gets a free number, "lib(1).csv". A path with another
  // suffix gets ".csv" added and keeps its own suffix, as in "lib.txt.csv".
  EXPECT_EQ(VXCsvWriter::writeNewFile(base + ".csv", "csv", "2"), base + "(1).csv");
  EXPECT_EQ(VXCsvWriter::writeNewFile(base + ".txt", "csv", "3"), base + ".txt.csv");
  EXPECT_EQ(VXCsvWriter::writeNewFile(base, "csv", "4"), base + "(2).csv");
  QFile first(base + ".csv");
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), "1");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"lib(1).csv", "lib(2).csv", "lib.csv", "lib.txt.csv"}));

  QMKError error;
  EXPECT_TRUE(
      VXCsvWriter::writeNewFile(dir.filePath("gone/lib.csv"), "csv", "x", &error).isEmpty());
  EXPECT_FALSE(error.message.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("gone")));
}
