/*
 * Exercises the audio-file model through its factory, field accessors, status announcements,
 * clearing, restoring, copying, archiving, image encoding and TagLib audio properties. Most tests
 * build a file in one of two ways: directly as a QMKAudioFile, or through
 * QMKAudioFileMgr::createAudioFileWithPath on a fixture copied into a temporary directory. Each
 * test then changes the file and checks the field dictionary, status and other properties.
 * StatusRecorder listens on the default NotificationCenter for status announcements. These are
 * delivered asynchronously, so tests call qmktest::drainEvents or waitUntil before counting them.
 */
#include <gtest/gtest.h>
#include <taglib/fileref.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKFlacAudioFile.h"
#include "tagmodel/QMKMpegAudioFile.h"

namespace {

// Records status announcements: the object and whether it arrived on the main thread.
class StatusRecorder {
 public:
  StatusRecorder() {
    // The observer is registered with owner_ as its owner object and captures this. Each test
    // therefore drains events while its recorder is still in scope.
    NotificationCenter::defaultCenter().addObserver(
        &owner_, VXAudioItemStatusChangeNotification,
        [this](const QString &, void *object, const QVariantMap &userInfo) {
          // Every announcement appends to both lists, so the two stay the same length and index i
          // in one belongs to index i in the other.
          objects.append(object);
          onMainThread.append(QThread::currentThread() == QCoreApplication::instance()->thread());
          // Status announcements are expected to carry no user info.
          EXPECT_TRUE(userInfo.isEmpty());
        });
  }
  // The const_cast is needed because QList<void *>::count takes a void *const &. The pointer is
  // only compared, never dereferenced.
  int countFor(const void *object) const { return int(objects.count(const_cast<void *>(object))); }

  QList<void *> objects;
  QList<bool> onMainThread;

 private:
  // Used only as the owner identity passed to addObserver.
  QObject owner_;
};

// Returns an empty array when the file cannot be opened, so a missing fixture shows up as empty
// artwork data.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every case writes the bytes "not audio", so class, type and kind come from the name alone.
// Extension matching ignores case (b.MP3, g.Flac, l.AIF), and both a name without an extension and
// .wma get the MPEG class.
TEST(AudioFileFactory, ChoosesClassByExtension) {
  QTemporaryDir dir;
  const struct {
    const char *name;
    const char *className;
    int type;
    const char *kind;
  } cases[] = {
      {"a.mp3", "QMKMpegAudioFile", 1, "MPEG File"},
      {"b.MP3", "QMKMpegAudioFile", 1, "MPEG File"},
      {"c.wma", "QMKMpegAudioFile", 1, "MPEG File"},
      {"noext", "QMKMpegAudioFile", 1, "MPEG File"},
      {"d.m4a", "QMKM4AAudioFile", 2, "QuickTime Audio File"},
      {"e.mp4", "QMKM4AAudioFile", 2, "QuickTime Audio File"},
      {"f.m4v", "QMKM4AAudioFile", 2, "QuickTime Audio File"},
      {"g.Flac", "QMKFlacAudioFile", 4, "FLAC Audio File"},
      {"h.ogg", "QMKOggAudioFile", 5, "Ogg Audio File"},
      {"i.oga", "QMKOggAudioFile", 5, "Ogg Audio File"},
      {"j.ape", "QMKAPEAudioFile", 3, "APE Audio File"},
      {"k.aiff", "QMKAIFFAudioFile", 6, "AIFF Audio File"},
      {"l.AIF", "QMKAIFFAudioFile", 6, "AIFF Audio File"},
      {"m.wav", "QMKWAVAudioFile", 7, "WAV Audio File"},
      {"n.avi", "QMKWAVAudioFile", 7, "WAV Audio File"},
  };
  for (const auto &c : cases) {
    const QString path = dir.filePath(c.name);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not audio");
    f.close();
    // With false the content is not read for tags (see WithoutDumpOnlyTheEmptyPictureList), so
    // bytes that are not audio still give an object.
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, false);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(QMKAudioFileMgr::classNameOf(*file), c.className) << c.name;
    EXPECT_EQ(file->eumFileType(), c.type) << c.name;
    EXPECT_EQ(file->fileKind(), c.kind) << c.name;
    EXPECT_EQ(file->filePath(), path);
    EXPECT_EQ(file->fileName(), c.name);
    EXPECT_EQ(file->previewItemURL(), QUrl::fromLocalFile(path));
  }
}

// A missing path, an empty path and a directory named with an audio extension all give a null
// pointer, even with dumping requested.
TEST(AudioFileFactory, MissingPathOrFolderGivesNothing) {
  QTemporaryDir dir;
  EXPECT_FALSE(QMKAudioFileMgr::createAudioFileWithPath(dir.filePath("gone.mp3"), true));
  EXPECT_FALSE(QMKAudioFileMgr::createAudioFileWithPath(QString(), true));
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mp3"));
  EXPECT_FALSE(QMKAudioFileMgr::createAudioFileWithPath(dir.filePath("folder.mp3"), true));
}

// Without a dump the field dictionary holds exactly one key, AlbumImg, mapped to an empty artwork
// list. Everything else keeps its default: status 0, date format yyyy-MM-dd, null strings, zero
// duration and empty custom maps.
TEST(AudioFileFactory, WithoutDumpOnlyTheEmptyPictureList) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, false);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->dicReadInfo().keys(), QStringList{"AlbumImg"});
  ASSERT_NE(file->dicReadInfo().artworkList("AlbumImg"), nullptr);
  EXPECT_TRUE(file->dicReadInfo().artworkList("AlbumImg")->isEmpty());
  EXPECT_EQ(file->status(), 0);
  EXPECT_FALSE(file->encodingChanged());
  EXPECT_EQ(file->dateFmt(), "yyyy-MM-dd");
  EXPECT_TRUE(file->renameTokenStr().isNull());
  EXPECT_TRUE(file->strTagVersion().isNull());
  EXPECT_EQ(file->duration(), 0);
  EXPECT_TRUE(file->dicCustomTags().isEmpty());
  EXPECT_TRUE(file->dicURLCustomTags().isEmpty());
}

// On the base class, saveNew reports whether a write is needed. It returns true when the encoding
// changed or the status is Modified, and false when neither holds or the status is SaveFailed. The
// error pointer may be null.
TEST(AudioFile, BaseSaveAnswersWhetherAWriteIsNeeded) {
  auto file = std::make_shared<QMKAudioFile>();
  QMKError error;
  EXPECT_FALSE(file->saveNew("/nonexistent/x.mp3", &error));
  file->setEncodingChanged(true);
  EXPECT_TRUE(file->saveNew("/nonexistent/x.mp3", &error));
  file->setEncodingChanged(false);
  file->setStatus(QMKAudioFile::Modified);
  EXPECT_TRUE(file->saveNew("/nonexistent/x.mp3", nullptr));
  file->setStatus(QMKAudioFile::SaveFailed);
  EXPECT_FALSE(file->saveNew("/nonexistent/x.mp3", nullptr));
}

// Accessors read and write the field dictionary under fixed keys, shown here for keys whose names
// differ from their setters. A null QString removes the key, while an empty one is stored as text.
// None of these setters change the status.
TEST(AudioFile, FieldAccessorsUseTheFieldKeys) {
  auto file = std::make_shared<QMKAudioFile>();
  file->setLyric("words");
  file->setDj_mixer("dj");
  file->setPodcastCategory("cat");
  file->setPodcastURL("http://x");
  EXPECT_EQ(file->dicReadInfo().text("LRC"), "words");
  EXPECT_EQ(file->dicReadInfo().text("DJMIXER"), "dj");
  EXPECT_EQ(file->dicReadInfo().text("PodcastCategoy"), "cat");
  EXPECT_EQ(file->dicReadInfo().text("PodCastURL"), "http://x");
  EXPECT_TRUE(file->title().isNull());
  file->setTitle("");  // the empty string is a value, not an absence
  EXPECT_TRUE(file->dicReadInfo().hasText("Title"));
  file->setTitle(QString());
  EXPECT_FALSE(file->dicReadInfo().contains("Title"));
  EXPECT_EQ(file->status(), 0);
}

// setStatus announces only real changes: 0 to 0 and 1 to 1 announce nothing, so these three calls
// give one announcement. It is queued, not sent during the call.
TEST(AudioFileStatus, OneAnnouncementPerChangeOnTheMainThread) {
  StatusRecorder rec;
  auto file = std::make_shared<QMKAudioFile>();
  file->setStatus(0);  // unchanged
  file->setStatus(1);
  file->setStatus(1);
  EXPECT_EQ(file->status(), 1);
  EXPECT_EQ(rec.countFor(file.get()), 0) << "the announcement is asynchronous";
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(file.get()), 1);

  // From a worker: the value is stored at once, the announcement arrives on the main thread.
  QThread *worker = QThread::create([file] {
    file->setStatus(3);
    file->setStatus(3);
  });
  worker->start();
  worker->wait();
  delete worker;
  EXPECT_EQ(file->status(), 3);
  // waitUntil keeps processing until the second announcement arrives. The drain after it shows
  // that no third one follows.
  ASSERT_TRUE(qmktest::waitUntil([&] { return rec.countFor(file.get()) == 2; }));
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(file.get()), 2);
  EXPECT_FALSE(rec.onMainThread.contains(false));
}

// Four threads race to change the status from 0 to 1. The change is decided once, so exactly one
// announcement is counted.
TEST(AudioFileStatus, RacingWorkersAnnounceOnce) {
  StatusRecorder rec;
  auto file = std::make_shared<QMKAudioFile>();
  QList<QThread *> workers;
  for (int i = 0; i < 4; ++i) workers.append(QThread::create([file] { file->setStatus(1); }));
  for (QThread *t : workers) t->start();
  for (QThread *t : workers) {
    t->wait();
    delete t;
  }
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(file.get()), 1);
}

// An announcement queued for an object destroyed before delivery is dropped, whether the object
// was held by a shared_ptr or lived on the stack.
TEST(AudioFileStatus, GoneObjectsAreNotAnnounced) {
  StatusRecorder rec;
  auto shared = std::make_shared<QMKMpegAudioFile>();
  // Taken as QMKAudioFile * because announcements carry the base-class pointer, which is what the
  // recorder stores.
  const void *sharedAddr = static_cast<QMKAudioFile *>(shared.get());
  shared->setStatus(1);
  shared.reset();
  quintptr plainAddr = 0;  // only compared, never followed
  {
    QMKAudioFile plain;  // not owned by a shared_ptr
    plainAddr = quintptr(&plain);
    plain.setStatus(2);
  }
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(sharedAddr), 0);
  EXPECT_EQ(rec.countFor(reinterpret_cast<const void *>(plainAddr)), 0);

  // A stack object that still exists at delivery is announced, so objects outside a shared_ptr are
  // not excluded as such.
  QMKAudioFile plain;
  plain.setStatus(2);
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(&plain), 1);
}

// clearAllTags empties the field dictionary (including AlbumImg) and both custom-tag maps. It sets
// status 1 with one announcement and raises tagsCleared, which survives an archive round trip.
TEST(AudioFile, ClearAllTagsEmptiesEverythingAndMarksModified) {
  StatusRecorder rec;
  auto file = std::make_shared<QMKAudioFile>();
  file->setTitle("t");
  file->albumImg().append(Artwork::fromData(readAll(qmktest::fixture("images/front.jpg"))));
  file->dicCustomTags().insert("MINE", "x");
  file->dicURLCustomTags().insert("Home", "http://h");
  file->clearAllTags();
  EXPECT_TRUE(file->dicReadInfo().isEmpty());
  EXPECT_TRUE(file->dicCustomTags().isEmpty());
  EXPECT_TRUE(file->dicURLCustomTags().isEmpty());
  EXPECT_EQ(file->status(), 1);
  EXPECT_TRUE(file->tagsCleared());
  EXPECT_TRUE(QMKAudioFile::unarchive(file->archive())->tagsCleared());
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(file.get()), 1);
  // albumImg() hands out a list to fill again.
  file->albumImg().append(Artwork::fromData(readAll(qmktest::fixture("images/back.png"))));
  // albumImg() recreated the AlbumImg entry, so the appended picture is the list's only element.
  EXPECT_EQ(file->dicReadInfo().artworkList("AlbumImg")->size(), 1);
}

// restoreFromLocal rereads the file. Fields, pictures and custom tags come back from disk, status,
// encodingChanged and tagsCleared reset, and type and duration are read again.
TEST(AudioFile, RestoreRereadsTheFile) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  ASSERT_TRUE(file);
  const QString diskTitle = file->title();
  ASSERT_FALSE(diskTitle.isEmpty()) << "the MPEG reader reads titles";
  const int pictures = file->albumImg().size();

  file->setTitle("edited");
  file->dicReadInfo().remove("AlbumImg");
  file->dicCustomTags().insert("ADDED", "x");
  file->setStatus(1);
  file->setEncodingChanged(true);
  file->clearAllTags();
  file->restoreFromLocal();

  EXPECT_EQ(file->title(), diskTitle);
  EXPECT_EQ(file->albumImg().size(), pictures);
  EXPECT_FALSE(file->dicCustomTags().contains("ADDED"));
  EXPECT_EQ(file->status(), 0);
  EXPECT_FALSE(file->encodingChanged());
  EXPECT_FALSE(file->tagsCleared());
  EXPECT_EQ(file->eumFileType(), 1);
  EXPECT_GT(file->duration(), 0);
}

// With the file deleted, restore still resets the dictionary to the lone empty AlbumImg entry,
// clears custom tags, and zeroes status and duration. The file type stays 1.
TEST(AudioFile, RestoreKeepsAPictureListWhenTheFileIsGone) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  ASSERT_TRUE(file);
  ASSERT_TRUE(QFile::remove(path));
  file->setStatus(1);
  file->dicCustomTags().insert("ADDED", "x");
  file->dicURLCustomTags().insert("Added", "http://added");
  file->restoreFromLocal();
  EXPECT_EQ(file->dicReadInfo().keys(), QStringList{"AlbumImg"});
  EXPECT_TRUE(file->dicCustomTags().isEmpty());
  // Only a reader replaces the URL custom tags; restore itself keeps them.
  EXPECT_EQ(file->dicURLCustomTags().value("Added"), "http://added");
  EXPECT_EQ(file->status(), 0);
  EXPECT_EQ(file->duration(), 0);
  EXPECT_EQ(file->eumFileType(), 1);
}

// copy() returns a new object of the same class that shares the field dictionary by address, so an
// edit through either is seen by both. It carries status, path, type, kind and several properties,
// but not the custom tags, tag type or rating counter.
TEST(AudioFile, CopySharesTheFieldDictionary) {
  StatusRecorder rec;
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, false);
  file->setTitle("one");
  file->setStatus(1);
  file->setBTrackNumAuto(true);
  file->setRenameTokenStr("<Title>");
  file->setBitrate(128);
  file->setStrMineType("image/png");
  file->dicCustomTags().insert("MINE", "x");
  file->setTagType(2);
  file->setRatingCounter(7);

  const QMKAudioFilePtr copy = file->copy();
  ASSERT_TRUE(dynamic_cast<QMKMpegAudioFile *>(copy.get()));
  EXPECT_NE(copy.get(), file.get());
  EXPECT_EQ(&copy->dicReadInfo(), &file->dicReadInfo());
  copy->setArtist("shared");
  EXPECT_EQ(file->artist(), "shared");
  EXPECT_EQ(copy->status(), 1);
  EXPECT_EQ(copy->filePath(), path);
  EXPECT_EQ(copy->eumFileType(), 1);
  EXPECT_EQ(copy->fileKind(), "MPEG File");
  EXPECT_TRUE(copy->bTrackNumAuto());
  EXPECT_EQ(copy->renameTokenStr(), "<Title>");
  EXPECT_EQ(copy->bitrate(), 128);
  EXPECT_EQ(copy->strMineType(), "image/png");
  EXPECT_EQ(copy->dateFmt(), "yyyy-MM-dd");
  // Not carried over.
  EXPECT_TRUE(copy->dicCustomTags().isEmpty());
  EXPECT_EQ(copy->tagType(), 0);
  EXPECT_EQ(copy->ratingCounter(), 0u);
  qmktest::drainEvents();
  // The copied status of 1 is announced for the copy itself.
  EXPECT_EQ(rec.countFor(copy.get()), 1);
}

// The MP3 fixture is stored as x.flac and created without a dump. The factory picks the FLAC class
// from the name, and the archive keeps that choice.
TEST(AudioFile, ArchiveRoundTrip) {
  StatusRecorder rec;
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir, "x.flac");
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, false);
  const QByteArray jpeg = readAll(qmktest::fixture("images/front.jpg"));
  file->albumImg().append(Artwork::fromData(jpeg));
  QImage pixels(3, 2, QImage::Format_RGB32);
  pixels.fill(Qt::red);
  file->albumImg().append(Artwork::fromImage(pixels));
  file->setTitle(QString::fromUtf16(u"T\u00EDtulo \u4E2D"));
  file->setComment("");
  file->setStatus(1);
  file->setEncodingChanged(true);
  file->setRenameTokenStr("<Artist>");
  file->setDuration(12.5);
  file->setSampleRate(44100);
  file->setChannels(2);
  file->setBitrate(900);
  file->setStrTagVersion("ID3 Unkown");
  file->dicCustomTags().insert("MINE", "x");
  file->setEumFileSubType(2);
  qmktest::drainEvents();

  // unarchive builds a new object with its own dictionary, again of the FLAC class with type 4.
  const QMKAudioFilePtr back = QMKAudioFile::unarchive(file->archive());
  ASSERT_TRUE(back);
  EXPECT_TRUE(dynamic_cast<QMKFlacAudioFile *>(back.get()));
  EXPECT_NE(&back->dicReadInfo(), &file->dicReadInfo());
  EXPECT_EQ(back->title(), file->title());
  EXPECT_TRUE(back->dicReadInfo().hasText("Comment"));
  EXPECT_EQ(back->status(), 1);
  EXPECT_TRUE(back->encodingChanged());
  EXPECT_FALSE(back->bTrackNumAuto());
  EXPECT_EQ(back->filePath(), path);
  EXPECT_EQ(back->eumFileType(), 4);
  EXPECT_EQ(back->fileKind(), "FLAC Audio File");
  EXPECT_EQ(back->renameTokenStr(), "<Artist>");
  EXPECT_EQ(back->dateFmt(), "yyyy-MM-dd");
  EXPECT_EQ(back->duration(), 12.5);
  EXPECT_EQ(back->sampleRate(), 44100);
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->bitrate(), 900);
  EXPECT_EQ(back->strTagVersion(), "ID3 Unkown");
  // strMineType, custom tags and eumFileSubType are not kept by the archive.
  EXPECT_TRUE(back->strMineType().isNull());
  EXPECT_TRUE(back->dicCustomTags().isEmpty());
  EXPECT_EQ(back->eumFileSubType(), 0);
  const QMKArtworkList &pics = back->albumImg();
  ASSERT_EQ(pics.size(), 2);
  EXPECT_EQ(pics[0].data(), jpeg) << "picture bytes survive unchanged";
  EXPECT_EQ(pics[0].format(), "jpeg");
  EXPECT_EQ(pics[1].size(), QSize(3, 2));
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(back.get()), 1) << "a decoded status other than 0 is announced";

  // A status of 0 is not announced; a cleared file stays without picture list.
  file->clearAllTags();
  file->setStatus(0);
  qmktest::drainEvents();
  const QMKAudioFilePtr cleared = QMKAudioFile::unarchive(file->archive());
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->dicReadInfo().isEmpty());
  qmktest::drainEvents();
  EXPECT_EQ(rec.countFor(cleared.get()), 0);

  // Input that is not JSON, or JSON that is an array, gives a null pointer.
  EXPECT_FALSE(QMKAudioFile::unarchive("not json"));
  EXPECT_FALSE(QMKAudioFile::unarchive("[1,2]"));
}

// image() encodes by an exact lowercase name. jpg and jpeg return the original JPEG bytes
// unchanged. Other case, unknown names and a trailing space give an empty array. tif and tiff both
// produce TIFF, and a null artwork gives nothing.
TEST(AudioFile, ImageEncodingByExactName) {
  const QByteArray jpeg = readAll(qmktest::fixture("images/front.jpg"));
  const Artwork art = Artwork::fromData(jpeg);
  ASSERT_FALSE(art.isNull());
  EXPECT_EQ(QMKAudioFile::image(art, "jpg"), jpeg);
  EXPECT_EQ(QMKAudioFile::image(art, "jpeg"), jpeg);
  for (const char *bad : {"JPG", "Png", "webp", "", "jpg "})
    EXPECT_TRUE(QMKAudioFile::image(art, bad).isEmpty()) << bad;
  const struct {
    const char *ext;
    const char *format;
  } cases[] = {{"png", "png"}, {"bmp", "bmp"}, {"gif", "gif"}, {"tif", "tiff"}, {"tiff", "tiff"}};
  for (const auto &c : cases) {
    const QByteArray bytes = QMKAudioFile::image(art, c.ext);
    ASSERT_FALSE(bytes.isEmpty()) << c.ext;
    const Artwork decoded = Artwork::fromData(bytes);
    EXPECT_EQ(decoded.format(), c.format) << c.ext;
    EXPECT_EQ(decoded.size(), art.size()) << c.ext;
  }
  EXPECT_TRUE(QMKAudioFile::image(Artwork(), "png").isEmpty());
}

// A null TagLib file leaves every property at zero. A real file fills them, with duration in whole
// seconds.
TEST(AudioFile, AudioPropertiesFromTagLib) {
  auto file = std::make_shared<QMKAudioFile>();
  file->dumpAudioPropeties(nullptr);
  EXPECT_EQ(file->duration(), 0);
  const QByteArray path = QFile::encodeName(qmktest::fixture("wav/notag.wav"));
  TagLib::FileRef ref(path.constData());
  ASSERT_FALSE(ref.isNull());
  file->dumpAudioPropeties(ref.file());
  EXPECT_EQ(file->duration(), 1);  // whole seconds of 1.05 s
  EXPECT_EQ(file->sampleRate(), 8000);
  EXPECT_EQ(file->channels(), 1);
  EXPECT_EQ(file->bitrate(), 128);
}

}  // namespace
