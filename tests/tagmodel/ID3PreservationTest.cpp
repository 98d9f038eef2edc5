// A save writes the fields that changed; every other ID3v2 frame stays byte for byte.
#include <gtest/gtest.h>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <taglib/wavfile.h>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "FormatTestSupport.h"
#include "Mp3TestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKTagLibString.h"

namespace ID3v2 = TagLib::ID3v2;
using TagLib::String;

namespace {

TagLib::ByteVector bv(const QByteArray &b) {
  return TagLib::ByteVector(b.constData(), unsigned(b.size()));
}

// Opens the container at path with TagLib alone, hands its ID3v2 tag (created when
// missing) to use and, when save is true, saves it as ID3v2.4.
void withTag(const QString &path, bool save, const std::function<void(ID3v2::Tag *)> &use) {
  // QFile::encodeName turns the path into the local 8-bit file name form that TagLib's
  // char-pointer file constructors take.
  const QByteArray name = QFile::encodeName(path);
  // The container is chosen by extension alone: a path ending neither in .wav nor in .aiff is
  // opened as MPEG.
  if (path.endsWith(QLatin1String(".wav"))) {
    TagLib::RIFF::WAV::File f(name.constData());
    use(f.ID3v2Tag());
    // Only the ID3v2 tag is written, as version 2.4, and StripOthers removes other tag kinds, so
    // the next read sees the ID3v2 frames alone.
    if (save) f.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers, ID3v2::v4);
  } else if (path.endsWith(QLatin1String(".aiff"))) {
    TagLib::RIFF::AIFF::File f(name.constData());
    use(f.tag());
    // Unlike the WAV and MPEG branches, AIFF's save() is called here with no tag-type, strip or
    // version arguments.
    if (save) f.save();
  } else {
    TagLib::MPEG::File f(name.constData());
    // Passing true makes TagLib create an empty ID3v2 tag when the MP3 has none, so use gets a tag
    // even for the untagged fixtures.
    use(f.ID3v2Tag(true));
    // StripOthers drops ID3v1 and APE tags, and DoNotDuplicate keeps the ID3v2 data from being
    // copied into other tag kinds.
    if (save)
      f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, ID3v2::v4,
             TagLib::File::DoNotDuplicate);
  }
}

// Every frame of the tag on disk as its id and rendered bytes, in tag order.
using Frames = QList<std::pair<QByteArray, QByteArray>>;
Frames framesOf(const QString &path) {
  Frames out;
  // Called with save false, so listing the frames leaves the file as it was.
  withTag(path, false, [&](ID3v2::Tag *tag) {
    for (ID3v2::Frame *f : tag->frameList()) {
      // render() gives the whole frame as TagLib renders it, header and flags included, so two
      // lists compare equal only when every frame's id, content and flags match in the same order.
      const TagLib::ByteVector id = f->frameID(), bytes = f->render();
      out.append({QByteArray(id.data(), id.size()), QByteArray(bytes.data(), bytes.size())});
    }
  });
  return out;
}

// Takes the list by value and drops every frame with that id while keeping the others in order;
// for example, without(after, "TALB") removes all album frames so that the rest can be compared.
Frames without(Frames frames, const QByteArray &id) {
  frames.removeIf([&](const auto &f) { return f.first == id; });
  return frames;
}

// Returns the same pointer with its own type so that callers can go on setting fields after the
// tag holds the frame; the frame is not deleted here.
template <class F>
F *addFrame(ID3v2::Tag *tag, F *frame) {
  tag->addFrame(frame);
  return frame;
}

ID3v2::AttachedPictureFrame *picture(ID3v2::Tag *tag, ID3v2::AttachedPictureFrame::Type type,
                                     const char *mime, const char *description,
                                     const QByteArray &bytes) {
  // The fields are set after addFrame; the frame is the object the tag holds, so they still reach
  // the rendered tag.
  auto *p = addFrame(tag, new ID3v2::AttachedPictureFrame);
  p->setType(type);
  p->setMimeType(mime);
  p->setDescription(description);
  p->setPicture(bv(bytes));
  return p;
}

// A tag with every kind of frame the readers know, and some they do not.
void fillRichTag(ID3v2::Tag *tag) {
  // Each call adds one UTF-16 text frame with the given id; a StringList of several values gives
  // one multi-valued frame, as for TPE1 and TIPL.
  auto text = [&](const char *id, const TagLib::StringList &values) {
    auto *f = addFrame(tag, new ID3v2::TextIdentificationFrame(id, String::UTF16));
    f->setText(values);
  };
  text("TIT2", String("Title"));
  TagLib::StringList artists;
  artists.append("One");
  artists.append("Two");
  text("TPE1", artists);
  text("TALB", String("Album"));
  text("TRCK", String("3/12"));
  text("TDRC", String("2001"));
  text("TSSE", String("encoder"));
  TagLib::StringList people;
  // TIPL stores roles and persons in turn, so this gives the pairs PRODUCER→Pat and MIX→Max.
  for (const char *s : {"PRODUCER", "Pat", "MIX", "Max"}) people.append(s);
  text("TIPL", people);
  picture(tag, ID3v2::AttachedPictureFrame::FrontCover, "image/jpeg", "",
          mp3test::imageBytes("front.jpg"));
  picture(tag, ID3v2::AttachedPictureFrame::BackCover, "image/png", "Back",
          mp3test::imageBytes("back.png"));
  // These bytes are no image: the reader does not show this picture, while a save keeps its frame,
  // which the picture-list test checks.
  picture(tag, ID3v2::AttachedPictureFrame::Other, "image/jpeg", "junk", "not a picture at all");
  const struct {
    const char *language, *description, *text;
  } comments[] = {{"eng", "", "first"}, {"deu", "Second", "zweiter"}};
  for (const auto &c : comments) {
    auto *frame = addFrame(tag, new ID3v2::CommentsFrame(String::UTF8));
    frame->setLanguage(c.language);
    frame->setDescription(c.description);
    frame->setText(c.text);
  }
  auto *lyrics = addFrame(tag, new ID3v2::UnsynchronizedLyricsFrame(String::UTF8));
  lyrics->setLanguage("fra");
  lyrics->setDescription("paroles");
  lyrics->setText("la la");
  const struct {
    const char *email;
    int rating;
    unsigned counter;
  } ratings[] = {{"a@example.com", 64, 3}, {"b@example.com", 196, 9}};
  for (const auto &r : ratings) {
    auto *p = addFrame(tag, new ID3v2::PopularimeterFrame);
    p->setEmail(r.email);
    p->setRating(r.rating);
    p->setCounter(r.counter);
  }
  addFrame(tag, new ID3v2::UserTextIdentificationFrame("My Custom", String("custom value"),
                                                       String::UTF8));
  // The CATALOGNUMBER description makes this TXXX the Catalog field, while "My Custom" is an
  // ordinary custom tag; the Catalog case below depends on the two being told apart.
  addFrame(tag, new ID3v2::UserTextIdentificationFrame("CATALOGNUMBER", String("CAT-1"),
                                                       String::Latin1));
  auto *home = addFrame(tag, new ID3v2::UserUrlLinkFrame(String::UTF8));
  home->setDescription("Homepage");
  home->setUrl("https://example.com/home");
  auto *artistUrl = addFrame(tag, new ID3v2::UrlLinkFrame("WOAR"));
  artistUrl->setUrl("https://example.com/artist");
  auto *priv = addFrame(tag, new ID3v2::PrivateFrame);
  priv->setOwner("com.example.private");
  priv->setData(TagLib::ByteVector("\x00\x01\x02\xff", 4));
  // A frame id TagLib has no class for: header (id, size, flags) and body.
  addFrame(tag, new ID3v2::UnknownFrame(TagLib::ByteVector("XQMK\x00\x00\x00\x03\x00\x00"
                                                           "abc",
                                                           13)));
}

// Each test gets a fresh temporary directory, and fixtures are copied into it so that edits leave
// the originals untouched.
class ID3Preservation : public testing::Test {
 protected:
  mp3test::SettingsScope settings{false, false, 4};
  QTemporaryDir dir;

  // Copies the fixture and writes fillRichTag's frames with TagLib alone before the model reads
  // the file.
  QString richCopy(const char *fixture) {
    const QString path = qmktest::copyFixture(QString::fromLatin1(fixture), dir);
    withTag(path, true, fillRichTag);
    return path;
  }
  // Marks the file Modified, then saves it back to its own path; a failed save stops the test and
  // reports the error message.
  static void save(QMKAudioFile &file) {
    file.setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(file.saveNew(file.filePath(), &error)) << error.message.toStdString();
  }
};

TEST_F(ID3Preservation, AnEditOfOneFieldLeavesEveryOtherFrameAsItWas) {
  // The same check runs on an MP3, a WAV and an AIFF container.
  for (const char *fixture : {"mp3/notag.mp3", "wav/notag.wav", "aiff/notag.aiff"}) {
    SCOPED_TRACE(fixture);
    const QString path = richCopy(fixture);
    const Frames before = framesOf(path);
    // fillRichTag adds 21 frames, so fewer than 20 means the tag was not stored as it was built.
    ASSERT_GE(before.size(), 20);

    auto file = fmttest::read(path);
    file->setAlbum(QStringLiteral("x"));
    save(*file);

    // The album frame is changed where it stands; nothing else moves or changes.
    const Frames after = framesOf(path);
    // Both sides drop TALB, so every other frame must match in bytes and in position.
    EXPECT_EQ(without(after, "TALB"), without(before, "TALB"));
    EXPECT_EQ(fmttest::read(path)->album(), QStringLiteral("x"));

    // Saving again with nothing changed writes the same tag.
    save(*file);
    EXPECT_EQ(framesOf(path), after);
  }
}

TEST_F(ID3Preservation, AChangedFieldReplacesOnlyItsOwnFrames) {
  const struct {
    const char *key;
    const char *value;
    const char *frameId;
  } cases[] = {
      {"Comment", "new comment", "COMM"},
      {"LRC", "new lyrics", "USLT"},
      {"Rating", "128", "POPM"},
      {"Title", "", "TIT2"},
      {"Artist", "Solo", "TPE1"},
      {"PRODUCER", "Quinn", "TIPL"},
      {"ArtistURL", "https://q.example/", "WOAR"},
      {"Catalog", "CAT-2", "TXXX"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    // Each case starts from a new rich copy, so one case's save never feeds the next.
    const QString path = richCopy("mp3/notag.mp3");
    const Frames before = framesOf(path);
    auto file = fmttest::read(path);
    // Keys do not all name frames directly: PRODUCER is a TIPL role and Catalog is
    // TXXX:CATALOGNUMBER.
    file->dicReadInfo().setText(QString::fromLatin1(c.key), QString::fromUtf8(c.value));
    save(*file);
    const Frames after = framesOf(path);
    const QByteArray id(c.frameId);
    // without() removes every TXXX frame, "My Custom" included, so that frame is checked
    // separately by its value.
    if (id == "TXXX") {
      // Only the catalog's own user-text frame changes.
      EXPECT_EQ(without(after, id), without(before, id));
      EXPECT_EQ(fmttest::read(path)->dicCustomTags().value("My Custom"), "custom value");
    } else {
      EXPECT_EQ(without(after, id), without(before, id));
    }
    // Reading the key back gives the value that was set, the empty title included.
    EXPECT_EQ(fmttest::read(path)->dicReadInfo().text(QString::fromLatin1(c.key)),
              QString::fromUtf8(c.value));
  }
}

TEST_F(ID3Preservation, APictureListChangeKeepsThePicturesThatStayed) {
  const QString path = richCopy("mp3/notag.mp3");
  const Frames before = framesOf(path);
  // Only the APIC frames are kept, in tag order: front cover, back cover, then the undecodable
  // one.
  const Frames apicBefore = [&] {
    Frames f = before;
    f.removeIf([](const auto &x) { return x.first != "APIC"; });
    return f;
  }();
  ASSERT_EQ(apicBefore.size(), 3);

  auto file = fmttest::read(path);
  QMKArtworkList list = file->albumImg();
  ASSERT_EQ(list.size(), 2);  // the undecodable one is not shown
  // Drop the front cover, keep the back cover, add a new PNG picture.
  list = {list.at(1), fmttest::image("back.png")};
  file->setAlbumImg(list);
  save(*file);

  Frames apicAfter = framesOf(path);
  apicAfter.removeIf([](const auto &x) { return x.first != "APIC"; });
  ASSERT_EQ(apicAfter.size(), 3);
  EXPECT_TRUE(apicAfter.contains(apicBefore.at(1)));  // the back cover, as it was
  EXPECT_TRUE(apicAfter.contains(apicBefore.at(2)));  // the one never shown stays
  EXPECT_FALSE(apicAfter.contains(apicBefore.at(0)));
  // Apart from the pictures, no frame changes.
  EXPECT_EQ(without(framesOf(path), "APIC"), without(before, "APIC"));

  // The last APIC frame in tag order is the one the save added.
  mp3test::withID3v2(path, [](ID3v2::Tag *tag) {
    auto *added = dynamic_cast<ID3v2::AttachedPictureFrame *>(tag->frameList("APIC").back());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->type(), ID3v2::AttachedPictureFrame::FrontCover);
    EXPECT_EQ(added->mimeType(), "image/jpeg");
    EXPECT_TRUE(added->picture().startsWith(TagLib::ByteVector("\xff\xd8", 2)));
  });
  // The list reads back in the order it was saved in.
  const QMKArtworkList reread = fmttest::read(path)->albumImg();
  ASSERT_EQ(reread.size(), 2);
  EXPECT_EQ(reread.at(0).format(), "png");
  EXPECT_EQ(reread.at(1).format(), "jpeg");
  // The pictures of the saved object point at the frames now on disk.
  EXPECT_EQ(file->albumImg().at(0).data(), mp3test::imageBytes("back.png"));
}

TEST_F(ID3Preservation, ManyCustomTagsSaveAndOnlyChangedOnesAreWritten) {
  const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
  // 3000 TXXX frames with the descriptions "0" to "2999" and the values "v0" to "v2999", written
  // in that order.
  withTag(path, true, [](ID3v2::Tag *tag) {
    for (int i = 0; i < 3000; ++i)
      tag->addFrame(new ID3v2::UserTextIdentificationFrame(
          String::number(i), String("v") + String::number(i), String::UTF8));
  });
  const Frames before = framesOf(path);
  auto file = fmttest::read(path);
  ASSERT_EQ(file->dicCustomTags().size(), 3000);
  // "17" changes, "18" set empty drops its tag, and "new" is added, so the count stays at 3000 − 1
  // + 1 = 3000.
  file->dicCustomTags()[QStringLiteral("17")] = QStringLiteral("changed");
  file->dicCustomTags()[QStringLiteral("18")] = QStringLiteral("");
  file->dicCustomTags()[QStringLiteral("new")] = QStringLiteral("added");
  save(*file);
  const auto reread = fmttest::read(path);
  EXPECT_EQ(reread->dicCustomTags().size(), 3000);
  EXPECT_EQ(reread->dicCustomTags().value("17"), "changed");
  EXPECT_FALSE(reread->dicCustomTags().contains("18"));
  EXPECT_EQ(reread->dicCustomTags().value("new"), "added");
  EXPECT_EQ(reread->dicCustomTags().value("2999"), "v2999");
  // The untagged fixture holds only these frames, so indices 0 to 16 are the frames "0" to "16",
  // which come before the changed one and must stay identical.
  EXPECT_EQ(framesOf(path).mid(0, 17), before.mid(0, 17));
}

// ID3v2.4 frame status flag: discard the frame when the tag is altered.
void setDiscardFlag(const QString &path, const char *frameId) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // indexOf finds the first place in the whole file where the id text appears; the assertion
  // rejects a miss (−1) and a match at offset 0.
  const qsizetype at = bytes.indexOf(frameId);
  ASSERT_GT(at, 0);
  // An ID3v2.4 frame header is a 4-byte id, a 4-byte size and two flag bytes, so at + 8 is the
  // status-flag byte; 0x40 is ORed in and leaves the other bits as they were.
  bytes[at + 8] = char(bytes[at + 8] | 0x40);
  // The patched bytes are written over the file from its start, and the length does not change.
  f.seek(0);
  f.write(bytes);
}

TEST_F(ID3Preservation, DiscardWhenAlteredFlagNeverLosesAFieldValue) {
  const struct {
    const char *key;
    const char *value;
    const char *expectedTitle;
  } cases[] = {
      {"Title", "new", "new"},  // a frame the save writes is written without the flag
      {"Album", "x", "Title"},  // a field frame that is kept stays
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
    // The tag is saved as v2.4, so the frame-header layout that setDiscardFlag relies on holds.
    withTag(path, true, [](ID3v2::Tag *tag) {
      tag->setTitle("Title");
      tag->setAlbum("Album");
    });
    setDiscardFlag(path, "TIT2");
    auto file = fmttest::read(path);
    file->dicReadInfo().setText(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    save(*file);
    // The expected value is one TIT2 frame holding one string: the new title, or the kept "Title"
    // when only the album changed.
    EXPECT_EQ(mp3test::frameFields(path, "TIT2"), QList<QStringList>{{c.expectedTitle}});
  }
}

TEST_F(ID3Preservation, NumbersThatAreNoValueOrNoNumberWriteNothing) {
  // An ID3v1 tag's unset year and track are no value.
  {
    const QString path = qmktest::copyFixture("mp3/id3v1-partial.mp3", dir);
    auto file = fmttest::read(path);
    EXPECT_FALSE(file->dicReadInfo().contains("Date"));
    EXPECT_FALSE(file->dicReadInfo().contains("Track"));
    file->setAlbum(QStringLiteral("x"));
    save(*file);
    // Saving an unrelated field must not turn the unset year and track into TDRC or TRCK frames.
    EXPECT_TRUE(mp3test::frameFields(path, "TDRC").isEmpty());
    EXPECT_TRUE(mp3test::frameFields(path, "TRCK").isEmpty());
    EXPECT_EQ(mp3test::frameFields(path, "TIT2"), QList<QStringList>{{"Only Title"}});
  }
  // A number field whose text is no number leaves the stored number; an empty one removes it.
  const struct {
    const char *key;
    const char *value;
    const char *frameId;
    QList<QStringList> expected;
  } cases[] = {
      {"Track", "abc", "TRCK", {{"3/12"}}},
      {"Track", "4/x", "TRCK", {{"3/12"}}},
      {"Track", "", "TRCK", {}},
      {"Rating", "abc", "POPM", {{"196"}}},
      {"BPM", "fast", "TBPM", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
    withTag(path, true, [](ID3v2::Tag *tag) {
      // setTrack creates the TRCK frame, and its text is then replaced with "3/12" so that the
      // stored value carries a total.
      tag->setTrack(3);
      tag->frameList("TRCK").front()->setText("3/12");
      auto *p = new ID3v2::PopularimeterFrame;
      p->setRating(196);
      tag->addFrame(p);
    });
    auto file = fmttest::read(path);
    file->dicReadInfo().setText(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    save(*file);
    QList<QStringList> got = mp3test::frameFields(path, c.frameId);
    // For POPM the expected values are ratings, so got is rebuilt from each POPM frame's rating as
    // text.
    if (QByteArray(c.frameId) == "POPM") {
      got.clear();
      mp3test::withID3v2(path, [&](ID3v2::Tag *tag) {
        for (auto *f : tag->frameList("POPM"))
          got << QStringList{
              QString::number(dynamic_cast<ID3v2::PopularimeterFrame *>(f)->rating())};
      });
    }
    EXPECT_EQ(got, c.expected);
  }
}

// In the last case the first D800 is followed by another high surrogate, so it stands alone and
// becomes U+FFFD, while the D800 DC00 pair that follows becomes U+10000.
TEST(TagLibText, LoneSurrogatesBecomeReplacementCharacters) {
  const struct {
    std::wstring in;
    std::u16string out;
  } cases[] = {
      {L"a\xD800z", u"a\uFFFDz"},
      {L"\xDC00", u"\uFFFD"},
      {L"x\xDBFF", u"x\uFFFD"},
      {L"\xD83D\xDE00", u"\U0001F600"},  // a pair stays whole
      {L"\xD800\xD800\xDC00", u"\uFFFD\U00010000"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QMKTagLib::toQString(String(c.in)), QString::fromStdU16String(c.out));
}

TEST_F(ID3Preservation, LoneSurrogateInAFrameReadsAsReplacementCharacter) {
  const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
  withTag(path, true, [](ID3v2::Tag *tag) {
    // A UTF-16 title that ends in a high surrogate with no low surrogate after it.
    auto *f = new ID3v2::TextIdentificationFrame("TIT2", String::UTF16);
    f->setText(String(std::wstring(L"A\xD800")));
    tag->addFrame(f);
  });
  EXPECT_EQ(fmttest::read(path)->title(), QStringLiteral("A\uFFFD"));
}

}  // namespace
