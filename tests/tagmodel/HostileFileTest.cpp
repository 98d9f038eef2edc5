// Hostile files, each made at run time from a small fixture: reading and saving them must
// neither crash nor hang, and a save either refuses (the file left byte for byte as it
// was) or completes with the audio untouched. A regression that hangs is caught by the
// test harness's time-out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include <taglib/tfilestream.h>

#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKAudioPayload.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSafeSave.h"

namespace {

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray fixtureBytes(const char *name) {
  return bytesOf(qmktest::fixture(QString::fromLatin1(name)));
}

QByteArray be32(quint32 v) {
  QByteArray b(4, '\0');
  qToBigEndian(v, b.data());
  return b;
}

QByteArray syncSafe(quint32 v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((v >> (7 * (3 - i))) & 0x7f);
  return b;
}

// --- APE tags ---

qsizetype apeFooter(const QByteArray &b) {
  return b.lastIndexOf("APETAGEX");
}
quint32 le32At(const QByteArray &b, qsizetype at) {
  return qFromLittleEndian<quint32>(b.constData() + at);
}
void putLe32(QByteArray &b, qsizetype at, quint32 v) {
  qToLittleEndian(v, b.data() + at);
}

// The footer claims `by` more bytes than the tag has.
QByteArray apeFooterGrown(QByteArray b, quint32 by) {
  const qsizetype f = apeFooter(b);
  putLe32(b, f + 12, le32At(b, f + 12) + by);
  return b;
}

// The tag without its header (and the footer saying so), then grown.
QByteArray apeWithoutHeaderGrown(QByteArray b, quint32 by) {
  qsizetype f = apeFooter(b);
  const quint32 size = le32At(b, f + 12);
  const qsizetype header = f + 32 - qsizetype(size) - 32;
  b.remove(header, 32);
  f -= 32;
  putLe32(b, f + 20, le32At(b, f + 20) & ~0x80000000u);
  putLe32(b, f + 12, size + by);
  return b;
}

// Header and footer agree on a grown size; the header sits `by` bytes early, over audio.
QByteArray apeHeaderAndFooterGrown(QByteArray b, quint32 by) {
  const qsizetype f = apeFooter(b);
  const quint32 size = le32At(b, f + 12);
  const qsizetype header = f + 32 - qsizetype(size) - 32;
  putLe32(b, f + 12, size + by);
  QByteArray h = b.mid(header, 32);
  putLe32(h, 12, size + by);
  b.replace(header - by, 32, h);
  return b;
}

// --- MP4 boxes ---

// The top-level boxes of a 32-bit-sized MP4 file, with a chain of `depth` nested boxes of
// type `type` (each with `extra` bytes after its header) appended to the movie box.
QByteArray mp4Nested(const QByteArray &b, int depth, const QByteArray &type, int extra = 0) {
  QByteArray chain;
  chain.reserve(depth * (8 + extra));
  for (int i = 0; i < depth; ++i) {
    chain += be32(quint32((depth - i) * (8 + extra))) + type;
    chain += QByteArray(extra, '\0');
  }
  QByteArray out;
  for (qsizetype pos = 0; pos < b.size();) {
    const quint32 size = qFromBigEndian<quint32>(b.constData() + pos);
    QByteArray box = b.mid(pos, size);
    if (box.mid(4, 4) == "moov") {
      box += chain;
      box.replace(0, 4, be32(quint32(box.size())));
    }
    out += box;
    pos += size;
  }
  return out;
}

// A trailing box with a 64-bit size field.
QByteArray mp4TrailingWideBox(const QByteArray &b, quint64 size) {
  QByteArray wide(8, '\0');
  qToBigEndian(size, wide.data());
  return b + be32(1) + "free" + wide + QByteArray(8, '\0');
}

// --- ID3v2 chapter frames ---

QByteArray frame(const QByteArray &id, const QByteArray &body, char flags = 0) {
  return id + syncSafe(quint32(body.size())) + QByteArray(1, '\0') + QByteArray(1, flags) + body;
}

// depth chapter (CHAP) or table-of-contents (CTOC) frames, each inside the one before;
// compressed ones carry their data zlib-compressed after a data length.
QByteArray nestedChapters(int depth, const QByteArray &id, bool compressed = false) {
  const QByteArray head = id == "CHAP" ? QByteArray("c\0", 2) + QByteArray(16, '\0')
                                       : QByteArray(
                                             "c\0\x03\x01"
                                             "c\0",
                                             6);
  if (!compressed) {
    // Built front to back (each frame's size is all that follows its header), so the
    // deep chains cost no copies of what they hold.
    QByteArray out;
    out.reserve(depth * (10 + head.size()));
    for (int i = 0; i < depth; ++i)
      out += id + syncSafe(quint32((depth - i) * (10 + head.size()) - 10)) + QByteArray(2, '\0') +
             head;
    return out;
  }
  QByteArray inner;
  for (int i = 0; i < depth; ++i) {
    const QByteArray body = head + inner;
    const QByteArray z = qCompress(body).mid(4);  // qCompress prefixes the length
    inner = frame(id, syncSafe(quint32(body.size())) + z, 0x09);
  }
  return inner;
}

QByteArray id3v24(const QByteArray &frames) {
  return QByteArray("ID3\x04\0\0", 6) + syncSafe(quint32(frames.size())) + frames;
}

// An ID3v2 tag whose size claims `by` bytes of the audio after it.
QByteArray id3SizeGrown(QByteArray b, quint32 by) {
  const quint32 size = (quint32(uchar(b[6])) << 21) | (quint32(uchar(b[7])) << 14) |
                       (quint32(uchar(b[8])) << 7) | quint32(uchar(b[9]));
  b.replace(6, 4, syncSafe(size + by));
  return b;
}

// A WAV file whose ID3 chunk holds tag.
QByteArray wavWithId3(const QByteArray &wav, const QByteArray &tag) {
  QByteArray chunk = "ID3 " + QByteArray(4, '\0') + tag;
  qToLittleEndian(quint32(tag.size()), chunk.data() + 4);
  if (tag.size() & 1) chunk += '\0';
  QByteArray out = wav + chunk;
  qToLittleEndian(quint32(out.size() - 8), out.data() + 4);
  return out;
}

// --- FLAC, RIFF ---

QByteArray flacLastBlockGrown(QByteArray b, int by) {
  for (qsizetype pos = 4;;) {
    const int size = (uchar(b[pos + 1]) << 16) | (uchar(b[pos + 2]) << 8) | uchar(b[pos + 3]);
    if (uchar(b[pos]) & 0x80) {
      const int grown = size + by;
      b[pos + 1] = char(grown >> 16);
      b[pos + 2] = char(grown >> 8);
      b[pos + 3] = char(grown);
      return b;
    }
    pos += 4 + size;
  }
}

QByteArray chunkIdDamaged(QByteArray b, const char *id) {
  const qsizetype at = b.indexOf(id);
  b[at + 2] = '\x01';
  return b;
}

// --- expectations ---

enum class Read { Ok, Refused, Any };
enum class Save { Refused, Saved };

struct Case {
  const char *name;  // the file made, named after what it exercises
  const char *fixture;
  std::function<QByteArray(const QByteArray &)> make;
  Read read;
  Save save;
};

// The payload bytes of a file, concatenated.
QByteArray payloadOf(const QString &path, int fileType) {
  TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
  QList<QMKAudioPayload::Range> ranges;
  if (QMKAudioPayload::locate(&stream, fileType, &ranges) != QMKAudioPayload::Result::Ok) return {};
  QByteArray out;
  const QByteArray all = bytesOf(path);
  for (const auto &r : ranges) out += all.mid(r.offset, r.length);
  return out;
}

// A message a user can read: says something, and holds no control characters.
void expectPrintable(const QString &message) {
  EXPECT_FALSE(message.trimmed().isEmpty());
  EXPECT_FALSE(message.contains(QStringLiteral("()")));
  for (QChar c : message)
    EXPECT_FALSE(c.category() == QChar::Other_Control) << message.toStdString();
}

class HostileFile : public testing::Test {
 protected:
  QTemporaryDir dir_;

  // Reads path through the factory, then edits the title and saves it.
  void readAndSave(const QString &path, Read read, Save save, const QByteArray &payload = {}) {
    const QByteArray before = bytesOf(path);
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    ASSERT_TRUE(file);
    if (read != Read::Any) {
      EXPECT_EQ(file->readFailed(), read == Read::Refused);
    }
    if (file->readFailed()) {
      EXPECT_EQ(file->readError().domain, QMKReadError::Domain);
      expectPrintable(file->readError().message);
    }
    file->setTitle(QStringLiteral("Hostile"));
    file->setStatus(QMKAudioFile::Modified);
    QMKError error;
    const bool saved = file->saveNew(path, &error);
    if (save == Save::Refused) {
      EXPECT_FALSE(saved);
      expectPrintable(error.message);
      EXPECT_EQ(bytesOf(path), before) << "a refused save changed the file";
    } else {
      EXPECT_TRUE(saved) << error.message.toStdString();
      EXPECT_EQ(payloadOf(path, file->eumFileType()), payload) << "the audio changed";
    }
  }
};

TEST_F(HostileFile, DamagedStructuresAreRefusedAndSoundOnesSaved) {
  const Case cases[] = {
      // A tag footer, header or size that claims audio: a save would cut it.
      {"ape-footer-grown.mp3", "mp3/ape.mp3", [](auto b) { return apeFooterGrown(b, 400); },
       Read::Ok, Save::Refused},
      {"ape-footer-grown-no-header.mp3", "mp3/ape.mp3",
       [](auto b) { return apeWithoutHeaderGrown(b, 400); }, Read::Ok, Save::Refused},
      {"ape-header-and-footer-grown.mp3", "mp3/ape.mp3",
       [](auto b) { return apeHeaderAndFooterGrown(b, 400); }, Read::Ok, Save::Refused},
      {"ape-footer-grown.ape", "ape/tagged.ape", [](auto b) { return apeFooterGrown(b, 40); },
       Read::Ok, Save::Refused},
      {"ape-footer-grown-no-header.ape", "ape/tagged.ape",
       [](auto b) { return apeWithoutHeaderGrown(b, 40); }, Read::Ok, Save::Refused},
      {"id3-size-grown-over-audio.mp3", "mp3/id3v24.mp3",
       [](auto b) { return id3SizeGrown(b, 400); }, Read::Ok, Save::Refused},
      {"flac-last-block-grown.flac", "flac/xiph.flac",
       [](auto b) { return flacLastBlockGrown(b, 400); }, Read::Any, Save::Refused},
      // Nesting that would exhaust the stack of TagLib's recursive parsers.
      {"mp4-nested-60000-boxes.m4a", "m4a/notag.m4a",
       [](auto b) { return mp4Nested(b, 60000, "trak"); }, Read::Refused, Save::Refused},
      {"mp4-nested-60000-meta-boxes.m4a", "m4a/notag.m4a",
       [](auto b) { return mp4Nested(b, 60000, "meta", 4); }, Read::Refused, Save::Refused},
      {"id3-chap-nested-20000.mp3", "mp3/notag.mp3",
       [](auto b) { return id3v24(nestedChapters(20000, "CHAP")) + b; }, Read::Refused,
       Save::Refused},
      {"id3-ctoc-nested-20000.mp3", "mp3/notag.mp3",
       [](auto b) { return id3v24(nestedChapters(20000, "CTOC")) + b; }, Read::Refused,
       Save::Refused},
      {"id3-chap-nested-compressed-200.mp3", "mp3/notag.mp3",
       [](auto b) { return id3v24(nestedChapters(200, "CHAP", true)) + b; }, Read::Refused,
       Save::Refused},
      {"wav-id3-chap-nested-20000.wav", "wav/notag.wav",
       [](auto b) { return wavWithId3(b, id3v24(nestedChapters(20000, "CHAP"))); }, Read::Refused,
       Save::Refused},
      // Sizes that overflow a sum.
      {"mp4-box-size-2e63.m4a", "m4a/items.m4a",
       [](auto b) { return mp4TrailingWideBox(b, quint64(1) << 63); }, Read::Any, Save::Refused},
      {"mp4-box-size-2e63-minus-1.m4a", "m4a/items.m4a",
       [](auto b) { return mp4TrailingWideBox(b, (quint64(1) << 63) - 1); }, Read::Any,
       Save::Refused},
      {"mp4-box-size-2e64-minus-1.m4a", "m4a/items.m4a",
       [](auto b) { return mp4TrailingWideBox(b, ~quint64(0)); }, Read::Any, Save::Refused},
      // Chunks TagLib cannot follow: it would write nothing and say it had.
      {"wav-fmt-id-damaged.wav", "wav/notag.wav", [](auto b) { return chunkIdDamaged(b, "fmt "); },
       Read::Any, Save::Refused},
      {"aiff-comm-id-damaged.aiff", "aiff/notag.aiff",
       [](auto b) { return chunkIdDamaged(b, "COMM"); }, Read::Any, Save::Refused},
      // Not a file of the kind its name says.
      {"text-named.mp3", "mp3/notag.mp3",
       [](auto) { return QByteArray("just some text\n").repeated(20); }, Read::Refused,
       Save::Refused},
      {"random-bytes-named.flac", "flac/notag.flac",
       [](auto) {
         QByteArray r(3000, '\0');
         quint32 x = 12345;
         for (char &c : r) c = char((x = x * 1103515245u + 12345u) >> 24);
         return r;
       },
       Read::Refused, Save::Refused},
      // Sound files of the same shapes still save, audio untouched.
      {"ape-tag-intact.mp3", "mp3/ape.mp3", [](auto b) { return b; }, Read::Ok, Save::Saved},
      {"ape-tag-intact.ape", "ape/tagged.ape", [](auto b) { return b; }, Read::Ok, Save::Saved},
      {"id3-chap-nested-2.mp3", "mp3/notag.mp3",
       [](auto b) { return id3v24(nestedChapters(2, "CHAP") + nestedChapters(1, "CTOC")) + b; },
       Read::Ok, Save::Saved},
      {"mp4-nested-4-boxes.m4a", "m4a/items.m4a", [](auto b) { return mp4Nested(b, 4, "udta"); },
       Read::Ok, Save::Saved},
      {"flac-intact.flac", "flac/xiph.flac", [](auto b) { return b; }, Read::Ok, Save::Saved},
      {"wav-intact.wav", "wav/notag.wav", [](auto b) { return b; }, Read::Ok, Save::Saved},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir_.filePath(QString::fromLatin1(c.name));
    writeBytes(path, c.make(fixtureBytes(c.fixture)));
    const QMKAudioFilePtr probe = QMKAudioFileMgr::createAudioFileWithPath(path, false);
    const QByteArray payload = payloadOf(path, probe->eumFileType());
    if (c.save == Save::Saved) {
      ASSERT_FALSE(payload.isEmpty());
    }
    readAndSave(path, c.read, c.save, payload);
  }
}

TEST_F(HostileFile, OnlyRegularFilesAreOpened) {
  const QString pipe = dir_.filePath(QStringLiteral("named-pipe.mp3"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString zero = dir_.filePath(QStringLiteral("link-to-dev-zero.flac"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString folder = dir_.filePath(QStringLiteral("folder.m4a"));
  ASSERT_TRUE(QDir().mkdir(folder));
  for (const QString &path : {pipe, zero}) {
    SCOPED_TRACE(path.toStdString());
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->readFailed());
    EXPECT_EQ(file->readError().code, QMKReadError::NotRegularCode);
    expectPrintable(file->readError().message);
    file->setTitle(QStringLiteral("x"));
    file->setStatus(QMKAudioFile::Modified);
    QMKError error;
    EXPECT_FALSE(file->saveNew(path, &error));
    expectPrintable(error.message);
  }
  EXPECT_FALSE(QMKAudioFileMgr::createAudioFileWithPath(folder, true));
}

// Read as an ordinary user, in a child process that gives up root first.
TEST_F(HostileFile, AnUnreadableFileIsAReadError) {
  const QString path = dir_.filePath(QStringLiteral("write-only.mp3"));
  writeBytes(path, fixtureBytes("mp3/id3v24.mp3"));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
  const auto check = [&] {
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    return file && file->readFailed() && file->readError().code == QMKReadError::UnreadableCode &&
           file->title().isEmpty();
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(!dropped ? 2 : check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "could not give up root";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
