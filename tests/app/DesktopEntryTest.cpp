#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>

// Every file type the tag model reads opens with the editor from a file manager: the
// launcher entry lists its MIME type (or one it inherits from).
TEST(DesktopEntry, ListsAMimeTypeForEveryExtensionTheLibraryReads) {
  QFile entry(QStringLiteral(QMK_SOURCE_DIR "/resources/desktop/org.quillmark.QuillMark.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  const QRegularExpressionMatch line =
      QRegularExpression(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption)
          .match(text);
  ASSERT_TRUE(line.hasMatch());
  const QStringList listed = line.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  EXPECT_TRUE(listed.contains(QStringLiteral("x-scheme-handler/quillmark")));
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=quillmark %U")));

  QMimeDatabase db;
  // The extensions the audio-file factory gives a reader of its own.
  for (const char *ext :
       {"mp3", "m4a", "mp4", "m4v", "flac", "ogg", "oga", "opus", "ape", "aiff", "aif", "wav"}) {
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x.") + QLatin1String(ext),
                                              QMimeDatabase::MatchExtension);
    bool covered = false;
    for (const QString &name : listed) covered = covered || type.inherits(name);
    EXPECT_TRUE(covered) << ext << " -> " << type.name().toStdString();
  }
}
