// The new file a save writes beside the one it replaces: nothing is left behind when it is
// abandoned, and putting it in place replaces the target's bytes and keeps its mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tagmodel/QMKSiblingFile.h"

namespace {

QByteArray bytesOf(const QByteArray &path) {
  QFile f(QFile::decodeName(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SiblingFile : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Every test runs twice, with the nameless mode of QMKSiblingFile allowed and not allowed.
    QMKSiblingFile::setNamelessAllowedForTesting(GetParam());
    target = QFile::encodeName(dir.filePath(QStringLiteral("song.mp3")));
    QFile f(QFile::decodeName(target));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old bytes");
    f.close();
    // Mode 0640 is set on the target so the check after replaceTarget can tell whether the mode
    // was carried over.
    ASSERT_EQ(::chmod(target.constData(), 0640), 0);
    ASSERT_EQ(::stat(target.constData(), &st), 0);
  }
  // The nameless setting is put back to true after each test so later tests see it.
  void TearDown() override { QMKSiblingFile::setNamelessAllowedForTesting(true); }
  QStringList entries() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  QTemporaryDir dir;
  QByteArray target;
  struct stat st {};
};

TEST_P(SiblingFile, AbandonedLeavesNothingAndPlacedReplacesTheTarget) {
  {
    // Leaving this scope without replaceTarget abandons the sibling and its "partial" bytes.
    QMKSiblingFile abandoned(QFile::decodeName(target), st);
    ASSERT_TRUE(abandoned.ok());
    ASSERT_EQ(::write(abandoned.fd(), "partial", 7), 7);
  }
  EXPECT_EQ(entries(), QStringList{QStringLiteral("song.mp3")});
  EXPECT_EQ(bytesOf(target), "old bytes");

  QMKSiblingFile sibling(QFile::decodeName(target), st);
  ASSERT_TRUE(sibling.ok());
  ASSERT_EQ(::write(sibling.fd(), "new bytes!", 10), 10);
  // The new bytes can be read through readablePath before replaceTarget puts them in place.
  EXPECT_EQ(bytesOf(sibling.readablePath()), "new bytes!");  // readable before it is placed
  ASSERT_TRUE(sibling.replaceTarget());
  EXPECT_EQ(bytesOf(target), "new bytes!");
  EXPECT_EQ(entries(), QStringList{QStringLiteral("song.mp3")});
  struct stat now {};
  ASSERT_EQ(::stat(target.constData(), &now), 0);
  // Only the permission bits are compared, and they must equal the 0640 set in SetUp.
  EXPECT_EQ(now.st_mode & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(NamelessOrNamed, SiblingFile, testing::Bool());

}  // namespace
