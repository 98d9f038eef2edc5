/*
 * Checks what a save through QMKMpegAudioFile writes into an MP3's ID3v2 tag. Each test copies a
 * fixture into the fixture's temporary directory and reads it with readMp3. It then edits fields
 * through dicReadInfo, the setters, the custom-tag maps or the picture list, and saves in place.
 * The result is inspected with TagLib alone (frameFields, withID3v2, apicFrames), so the check
 * does not depend on the code being tested, and it is often read back through readMp3 as well. The
 * SettingsScope member fixes the writer settings for every test. Looping tests take a fresh
 * fixture copy per case, so no case sees an earlier case's save.
 */
#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <QImage>
#include <QTemporaryDir>

#include "Mp3TestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace mp3test;
namespace ID3v2 = TagLib::ID3v2;

namespace {

// Goes through a wide string so that non-Latin text, such as the CJK and emoji values below,
// compares equal to Qt literals.
QString qs(const TagLib::String &s) {
  return QString::fromStdWString(s.toWString());
}

// Marks the file modified and saves it where it is.
bool saveInPlace(QMKAudioFile &file, QMKError *error = nullptr) {
  // The status is set before every save, so a save is attempted even when nothing was edited since
  // the last one, as in the second save of PicturesThatStayKeepTheirFrames.
  file.setStatus(QMKAudioFile::Modified);
  return file.saveNew(file.filePath(), error);
}

// One APIC frame as plain Qt values: MIME type, picture type as an int, and the picture bytes.
struct Apic {
  QString mime;
  int type;
  QByteArray data;
};
// Returns the APIC frames in tag order, or an empty list when the file has no ID3v2 tag. The bytes
// are copied into a QByteArray because withID3v2's TagLib file is a local that is closed when the
// lambda returns.
QList<Apic> apicFrames(const QString &path) {
  QList<Apic> out;
  withID3v2(path, [&](ID3v2::Tag *tag) {
    if (!tag) return;
    for (ID3v2::Frame *f : tag->frameList("APIC")) {
      auto *p = dynamic_cast<ID3v2::AttachedPictureFrame *>(f);
      out << Apic{qs(p->mimeType()), int(p->type()),
                  QByteArray(p->picture().data(), p->picture().size())};
    }
  });
  return out;
}

class ID3Writing : public testing::Test {
 protected:
  // Keeps APE tags, strips ID3v1 and writes ID3v2.4. The destructor reloads the shared settings
  // after each test.
  SettingsScope settings{false, true, 4};
  QTemporaryDir dir;
};

// The frame count after the save depends on how the key was changed. Set to "" (removeKey false),
// every frame of that kind is removed. Removed from the dictionary, the fixture's frames stay. For
// example, id3v24.mp3 keeps its two COMM frames when "Comment" is removed, and has none once it is
// emptied.
TEST_F(ID3Writing, EmptyValueRemovesFramesAbsentKeyLeavesThem) {
  const struct {
    const char *key;
    const char *frameId;
    bool removeKey;  // else set to ""
    int framesLeft;
  } cases[] = {
      {"Title", "TIT2", false, 0},  {"Title", "TIT2", true, 1},      {"Comment", "COMM", false, 0},
      {"Comment", "COMM", true, 2}, {"Rating", "POPM", false, 0},    {"Rating", "POPM", true, 2},
      {"LRC", "USLT", false, 0},    {"ArtistURL", "WOAR", false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.removeKey ? " removed" : " emptied"));
    const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
    auto file = readMp3(path);
    // Only this key reaches the writer; other keys are left as read.
    if (c.removeKey)
      file->dicReadInfo().remove(c.key);
    else
      file->dicReadInfo().setText(c.key, QStringLiteral(""));
    ASSERT_TRUE(saveInPlace(*file));
    EXPECT_EQ(frameFields(path, c.frameId).size(), c.framesLeft);
    // TALB is never touched by any case, so its survival shows that the save left unrelated frames
    // alone.
    EXPECT_EQ(frameFields(path, "TALB"), QList<QStringList>{{"Rich Album"}});
  }
}

TEST_F(ID3Writing, FieldsWriteAsOneFrameEachAndReadBack) {
  const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
  auto file = readMp3(path);
  const QMap<QString, QString> values = {
      {"Title", "New Title"},
      {"Artist", "AC/DC; Friends"},  // written whole: no splitting at separators
      {"AlbumArtist", QStringLiteral("Zoë 漢字")},
      {"Track", "4/11"},
      {"Genre", "Jazz"},
      {"Comment", "A comment"},
      {"LRC", "la la\nla"},
      {"ArtistURL", "https://example.com/a"},
      {"BuyCDURL", "https://example.com/buy"},
      {"Mood", QStringLiteral("Happy \U0001F3B5")},  // beyond the basic plane
      {"Catalog", "QM-9"},
      {"Podcast", "1"},
      {"PodCastURL", "https://example.com/feed"},
      {"ReleaseTime", "2020-05-01"},
  };
  // Every value is set as text through the dictionary, so each key goes through the same writer
  // path as an edit in the editor pane.
  for (auto it = values.begin(); it != values.end(); ++it)
    file->dicReadInfo().setText(it.key(), it.value());
  ASSERT_TRUE(saveInPlace(*file));

  // A single field shows that "; " was not treated as a multi-value separator.
  EXPECT_EQ(frameFields(path, "TPE1"), QList<QStringList>{{"AC/DC; Friends"}});
  EXPECT_EQ(frameFields(path, "WOAR"), QList<QStringList>{{"https://example.com/a"}});
  withID3v2(path, [](ID3v2::Tag *tag) {
    ASSERT_TRUE(tag);
    const auto comments = tag->frameList("COMM");
    ASSERT_EQ(comments.size(), 1u);
    auto *comm = dynamic_cast<ID3v2::CommentsFrame *>(comments.front());
    EXPECT_EQ(comm->language(), TagLib::ByteVector("eng"));
    EXPECT_TRUE(comm->description().isEmpty());
    // The catalog goes into a TXXX frame described "CATALOGNUMBER". TagLib's field list for such a
    // frame starts with the description, so back() is the value.
    auto *catalog = ID3v2::UserTextIdentificationFrame::find(tag, "CATALOGNUMBER");
    ASSERT_TRUE(catalog);
    EXPECT_EQ(qs(catalog->fieldList().back()), "QM-9");
  });

  // A fresh read must give every value back unchanged, including the emoji beyond the basic plane
  // and the newline in the lyrics.
  auto again = readMp3(path);
  for (auto it = values.begin(); it != values.end(); ++it)
    EXPECT_EQ(again->dicReadInfo().text(it.key()), it.value()) << it.key().toStdString();
  EXPECT_TRUE(again->dicCustomTags().isEmpty()) << "the catalog frame is no custom tag";

  // Emptied, the catalog frame goes.
  again->setCatalog(QStringLiteral(""));
  // Saved again after the catalog is set to "", the TXXX frame must be gone, not left empty.
  ASSERT_TRUE(saveInPlace(*again));
  withID3v2(path, [](ID3v2::Tag *tag) {
    EXPECT_FALSE(ID3v2::UserTextIdentificationFrame::find(tag, "CATALOGNUMBER"));
  });
}

// A comment or lyrics frame is kept only when it is what a save writes (UTF-8, no
// description, "eng" or "XXX"); one that differs in any of these is written anew.
TEST_F(ID3Writing, CommentAndLyricsFramesStayUnlessTheirFieldChanges) {
  // Each case differs from what a save writes in all three of encoding, language and description.
  // That way, keeping any one of them unchanged would show as a failure.
  struct Case {
    const char *id;
    TagLib::String::Type encoding;
    const char *language;
    const char *description;
  };
  const Case cases[] = {
      {"COMM", TagLib::String::Latin1, "deu", "x"},
      {"USLT", TagLib::String::UTF16, "fra", "x"},
  };
  for (const Case &c : cases) {
    // Each frame is tested twice: once with only the title edited, where the foreign frame must
    // survive byte for byte, and once with its own field edited.
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.id << (edited ? " edited" : " kept"));
      const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
      const bool comment = QByteArray(c.id) == "COMM";
      // The frame is planted with TagLib, and editID3v2 saves the file as ID3v2.4 before the code
      // under test reads it.
      editID3v2(path, [&](ID3v2::Tag *tag) {
        if (comment) {
          auto *frame = new ID3v2::CommentsFrame(c.encoding);
          frame->setLanguage(c.language);
          frame->setDescription(c.description);
          frame->setText("words");
          tag->addFrame(frame);
        } else {
          auto *frame = new ID3v2::UnsynchronizedLyricsFrame(c.encoding);
          frame->setLanguage(c.language);
          frame->setDescription(c.description);
          frame->setText("words");
          tag->addFrame(frame);
        }
      });
      auto file = readMp3(path);
      // The title edit makes the save write a tag while the comment or lyrics field itself stays
      // as read in the "kept" pass.
      file->setTitle(QStringLiteral("Another title"));
      if (edited) file->dicReadInfo().setText(comment ? "Comment" : "LRC", "new words");
      ASSERT_TRUE(saveInPlace(*file));
      withID3v2(path, [&](ID3v2::Tag *tag) {
        const auto frames = tag->frameList(c.id);
        ASSERT_EQ(frames.size(), 1u);
        // An edited field is written as a new frame: UTF-8, no description, "eng" for a
        // comment and no language ("XXX") for lyrics.
        const auto check = [&](auto *frame) {
          ASSERT_TRUE(frame);
          EXPECT_EQ(frame->textEncoding(), edited ? TagLib::String::UTF8 : c.encoding);
          EXPECT_EQ(frame->language(), TagLib::ByteVector(!edited   ? c.language
                                                          : comment ? "eng"
                                                                    : "XXX"));
          EXPECT_EQ(qs(frame->description()), edited ? "" : c.description);
          EXPECT_EQ(qs(frame->text()), edited ? "new words" : "words");
        };
        if (comment)
          check(dynamic_cast<ID3v2::CommentsFrame *>(frames.front()));
        else
          check(dynamic_cast<ID3v2::UnsynchronizedLyricsFrame *>(frames.front()));
      });
    }
  }
}

// Two TXXX frames share the CATALOGNUMBER description, and on read their values are joined with no
// separator ("old1old2"). Setting the catalog must replace both with a single frame. The "Other"
// frame is a custom tag and must survive.
TEST_F(ID3Writing, CatalogReplacesEveryFrameOfItsDescription) {
  const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
  editID3v2(path, [](ID3v2::Tag *t) {
    t->addFrame(new ID3v2::UserTextIdentificationFrame("CATALOGNUMBER", {"old1"}));
    t->addFrame(new ID3v2::UserTextIdentificationFrame("CATALOGNUMBER", {"old2"}));
    t->addFrame(new ID3v2::UserTextIdentificationFrame("Other", {"kept"}));
  });
  auto file = readMp3(path);
  EXPECT_EQ(file->catalog(), "old1old2");
  file->setCatalog("new");
  ASSERT_TRUE(saveInPlace(*file));
  EXPECT_EQ(readMp3(path)->catalog(), "new");
  EXPECT_EQ(readMp3(path)->dicCustomTags(), (QMap<QString, QString>{{"Other", "kept"}}));
}

TEST_F(ID3Writing, RatingAndCounter) {
  const struct {
    const char *rating;
    quint64 counter;
    int frames;
    int writtenRating;
    unsigned writtenCounter;
  } cases[] = {
      {"128", 7, 1, 128, 7}, {"128", 0, 1, 128, 0}, {"0", 7, 0, 0, 0},
      {"300", 0, 1, 255, 0}, {"abc", 7, -1, 0, 0},  // no number: the frames stay as they were
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rating);
    const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
    // Captured before the save for the no-number case, which compares the whole POPM contents
    // rather than counting frames.
    const QList<QStringList> before = frameFields(path, "POPM");
    auto file = readMp3(path);
    file->setRating(c.rating);
    file->setRatingCounter(c.counter);
    ASSERT_TRUE(saveInPlace(*file));
    if (c.frames < 0) {
      EXPECT_EQ(frameFields(path, "POPM"), before);
      continue;
    }
    withID3v2(path, [&](ID3v2::Tag *tag) {
      const auto frames = tag->frameList("POPM");
      ASSERT_EQ(int(frames.size()), c.frames);
      if (!c.frames) return;
      auto *popm = dynamic_cast<ID3v2::PopularimeterFrame *>(frames.front());
      EXPECT_EQ(popm->rating(), c.writtenRating);
      EXPECT_EQ(popm->counter(), c.writtenCounter);
      // A written POPM frame always carries a non-empty email, whatever the fixture had.
      EXPECT_FALSE(popm->email().isEmpty());
    });
  }
}

TEST_F(ID3Writing, InvolvedPeopleRebuiltFromTheFields) {
  const struct {
    const char *name;
    // Values map a dictionary key to text. Keys absent from the map are removed from the
    // dictionary before saving.
    QMap<QString, QString> set;  // "" empties, absent keys are removed
    // TIPL fields alternate role and names. MIXER is written as "MIX" and DJMIXER as "DJ-MIX", in
    // the role order shown.
    QStringList tipl;            // written fields; empty: no TIPL frame
  } cases[] = {
      {"engineer and mixer only",
       {{"ENGINEER", "Erin"},
        {"MIXER", "Max"},
        {"ARRANGER", ""},
        {"PRODUCER", ""},
        {"DJMIXER", ""}},
       {"ENGINEER", "Erin", "MIX", "Max"}},
      // Roles the dictionary lacks keep their entries as stored (names split at commas too).
      {"absent roles kept",
       {{"ENGINEER", "Erin"}},
       {"ARRANGER", "Ari Arranger", "DJ-MIX", "Dee Jay", "ENGINEER", "Erin", "MIX", "Max Mixer",
        "PRODUCER", "Pat Producer,Sam Second"}},
      {"all five in role order",
       {{"ARRANGER", "A"},
        {"DJMIXER", "D"},
        {"ENGINEER", "E"},
        {"MIXER", "M"},
        {"PRODUCER", "P1,P2"}},
       {"ARRANGER", "A", "DJ-MIX", "D", "ENGINEER", "E", "MIX", "M", "PRODUCER", "P1,P2"}},
      {"none left",
       {{"ARRANGER", ""}, {"DJMIXER", ""}, {"ENGINEER", ""}, {"MIXER", ""}, {"PRODUCER", ""}},
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
    auto file = readMp3(path);
    // All five role keys are removed first, so only c.set decides each role. A role left absent
    // keeps the fixture's entries, as the "absent roles kept" case expects.
    for (const char *role : {"ARRANGER", "DJMIXER", "ENGINEER", "MIXER", "PRODUCER"})
      file->dicReadInfo().remove(role);
    for (auto it = c.set.begin(); it != c.set.end(); ++it)
      file->dicReadInfo().setText(it.key(), it.value());
    ASSERT_TRUE(saveInPlace(*file));
    const auto frames = frameFields(path, "TIPL");
    if (c.tipl.isEmpty()) {
      EXPECT_TRUE(frames.isEmpty());
      continue;
    }
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.front(), c.tipl);
    // And back through TagLib's involved-people reading.
    auto again = readMp3(path);
    // Emptied roles are skipped because they are no longer in TIPL. Commas come back as spaces, so
    // "P1,P2" reads back as "P1 P2".
    for (auto it = c.set.begin(); it != c.set.end(); ++it) {
      if (it.value().isEmpty()) continue;
      EXPECT_EQ(again->dicReadInfo().text(it.key()),
                QString(it.value()).replace(QLatin1Char(','), QLatin1Char(' ')));
    }
  }
}

TEST_F(ID3Writing, CustomAndURLCustomTags) {
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  auto file = readMp3(path);
  file->dicCustomTags()["My Custom"] = "";  // removes its TXXX frame
  file->dicCustomTags()["Added"] = "new value";
  // Emptied, the WXXX frame described "Homepage" must be removed, as the empty "My Custom" value
  // removes its TXXX.
  file->dicURLCustomTags()["Homepage"] = "";
  file->dicURLCustomTags()["URL"] = "https://example.com/changed";  // the undescribed link
  file->dicURLCustomTags()["Shop"] = "https://example.com/shop";
  ASSERT_TRUE(saveInPlace(*file));

  auto again = readMp3(path);
  QMap<QString, QString> custom = again->dicCustomTags();
  EXPECT_FALSE(custom.contains("My Custom"));
  EXPECT_EQ(custom.value("Added"), "new value");
  // TSSE has no field of its own, so it shows up as a custom tag. Its presence shows that frames
  // the test did not touch were kept.
  EXPECT_EQ(custom.value("TSSE"), "LAME test encoder");
  EXPECT_EQ(again->dicURLCustomTags(),
            (QMap<QString, QString>{{"URL", "https://example.com/changed"},
                                    {"Shop", "https://example.com/shop"}}));
  // Exactly two WXXX frames remain: the undescribed one with its changed link, and the new "Shop"
  // one.
  EXPECT_EQ(frameFields(path, "WXXX").size(), 2);
}

TEST_F(ID3Writing, VersionFollowsTheSetting) {
  const struct {
    qint64 setting;
    int major;
  } cases[] = {{3, 3}, {4, 4}, {0, 4}, {5, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting);
    // This scope overrides the fixture's settings for the case. Its destructor reloads the stored
    // settings at the end of each iteration.
    SettingsScope version(false, true, c.setting);
    const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
    auto file = readMp3(path);
    file->setTitle(QStringLiteral("Ünïcödé 漢字"));
    ASSERT_TRUE(saveInPlace(*file));
    EXPECT_EQ(inspect(path).id3v2Major, c.major);
    auto again = readMp3(path);
    EXPECT_EQ(again->title(), QStringLiteral("Ünïcödé 漢字"));
    // The album artist is never edited, so it shows that the fixture's text survives the
    // conversion to v2.3.
    EXPECT_EQ(again->albumArtist(), QStringLiteral("Zoë Quill"));
    EXPECT_EQ(again->id3v2MajorVersion(), c.major);
  }
}

TEST_F(ID3Writing, PicturesThatStayKeepTheirFrames) {
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  // The fixture has two pictures, and the second is back.png.
  const QList<Apic> original = apicFrames(path);
  ASSERT_EQ(original.size(), 2);
  auto file = readMp3(path);
  file->setTitle(QStringLiteral("Changed"));
  ASSERT_TRUE(saveInPlace(*file));

  // Type, MIME type and bytes as they were: the PNG is no JPEG now.
  const QList<Apic> first = apicFrames(path);
  ASSERT_EQ(first.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(first[i].mime, original[i].mime);
    EXPECT_EQ(first[i].type, original[i].type);
    EXPECT_EQ(first[i].data, original[i].data);
  }
  // The second picture keeps its PNG bytes, not a JPEG re-encoding.
  EXPECT_EQ(first[1].data, imageBytes("back.png"));

  // Saved again, the pictures come from the writer's read of what was written.
  const quint64 fetches = QMKTagPictureSource::fetchCount();
  ASSERT_TRUE(saveInPlace(*file));
  const QList<Apic> second = apicFrames(path);
  ASSERT_EQ(second.size(), 2);
  EXPECT_EQ(second[1].data, first[1].data);
  EXPECT_EQ(QMKTagPictureSource::fetchCount(), fetches);
  // The object's list still holds both pictures, and the second one matches the bytes now on disk.
  const QMKArtworkList &art = file->albumImg();
  ASSERT_EQ(art.size(), 2);
  EXPECT_EQ(art[1].format(), "png");
  EXPECT_EQ(art[1].data(), first[1].data);
}

TEST_F(ID3Writing, PictureListEdits) {
  const QImage pixels = [] {
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
  }();
  const struct {
    const char *name;
    std::function<void(QMKArtworkList &)> edit;
    int framesWithData;
    int framesWithoutData;
    int shown;
  } cases[] = {
      // Frames the list never showed (a broken picture, an empty frame) are no part of it
      // and stay whatever happens to the list.
      {"list as read", [](QMKArtworkList &) {}, 2, 1, 1},
      {"emptied", [](QMKArtworkList &l) { l.clear(); }, 1, 1, 0},
      {"picture made from pixels added",
       [&](QMKArtworkList &l) { l.prepend(Artwork::fromImage(pixels)); }, 3, 1, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = qmktest::copyFixture("mp3/odd-frames.mp3", dir);
    auto file = readMp3(path);
    c.edit(file->albumImg());
    ASSERT_TRUE(saveInPlace(*file));
    int with = 0, without = 0;
    // Frames are counted by whether their picture bytes are empty.
    for (const Apic &a : apicFrames(path)) (a.data.isEmpty() ? without : with)++;
    EXPECT_EQ(with, c.framesWithData);
    EXPECT_EQ(without, c.framesWithoutData);
    EXPECT_EQ(readMp3(path)->albumImg().size(), c.shown);
  }
}

// The target has no tag, so the pictures can only come from the source file that the object was
// read from.
TEST_F(ID3Writing, SavingToAnotherFileFetchesPicturesFromTheSource) {
  const QString source = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QString target = qmktest::copyFixture("mp3/notag.mp3", dir, "target.mp3");
  auto file = readMp3(source);
  file->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(file->saveNew(target));
  const QList<Apic> written = apicFrames(target);
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[0].data, imageBytes("front.jpg"));
  EXPECT_EQ(readMp3(target)->title(), "Rich Title");
  // Saving elsewhere must leave the object's pictures readable from the source.
  EXPECT_EQ(file->albumImg()[1].data(), imageBytes("back.png")) << "the source is unchanged";
}

}  // namespace
