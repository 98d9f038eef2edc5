/*
 * Runs the musicbrainz subcommand. parse fills an Options record, and run puts the --setting
 * values into VXOnlineSettings and UserDefaults for this run before Lookup carries out the steps
 * in order. Lookup searches with the file's or the given title, artist and album, writes the query
 * and results, and picks one recording. It then asks for that recording's first release and its
 * cover art together, waiting on the callbacks with waitFor. Next it writes the release, the
 * default row with its values, and the cover addresses; with --apply it also fetches the chosen
 * cover, writes the values into the file and saves it. All output is one JSON object held in
 * buffer_ and written by finish.
 */
#include "cli/MusicBrainzCommand.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "compnents/Shared/DefaultSettings.h"
#include "online/VXMBKeyTypes.h"
#include "online/VXMBQuery.h"
#include "online/VXMBResultRow.h"
#include "online/VXMBSaveToLocal.h"
#include "online/VXMBTexts.h"
#include "online/VXMBTrackValues.h"
#include "online/VXMusicBrainzClient.h"
#include "online/VXMusicBrainzCoverArtFetcher.h"
#include "online/VXOnlineSettings.h"
#include "platform/HttpClient.h"
#include "platform/UserDefaults.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace MusicBrainzCommand {

namespace {

const char kUsage[] =
    "usage: quillmark-cli musicbrainz [--title T] [--artist A] [--album B] [--pick N]\n"
    "                                 [--apply] [--cover small|large]\n"
    "                                 [--setting KEY=VALUE] FILE\n"
    "Searches MusicBrainz with the file's title, artist and album (or the ones given), loads\n"
    "the release of result N (1-based, default 1) and prints one JSON object: \"query\",\n"
    "\"results\", \"release\", \"defaultRow\", \"values\", \"coverArt\". --apply writes the\n"
    "default row's values into the file and saves it (the cover only with --cover).\n"
    "Failures print {\"error\": ...} and exit 1. MusicBrainzBaseURL, CoverArtBaseURL and\n"
    "MusicBrainzContact are settings.\n";

// The optional fields let an explicit --title "" replace the file's title, instead of falling back
// to it as an absent option does.
struct Options {
  std::optional<QString> title, artist, album;
  int pick = 1;
  bool apply = false;
  QString cover;  // "", "small" or "large"
  QVariantMap settings;
  QString path;
};

// Walks the arguments once. An option that takes a value consumes the next argument, and anything
// not starting with "--" is the single file path. A later --title replaces an earlier one, while
// --setting values accumulate. No "--" terminator is handled, so a path starting with "--" is
// refused as an unknown option.
bool parse(const QStringList &args, Options *o, QString *problem) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == u"--apply") {
      o->apply = true;
      continue;
    }
    static const QStringList withValue = {"--title", "--artist", "--album",
                                          "--pick",  "--cover",  "--setting"};
    if (withValue.contains(a)) {
      if (i + 1 >= args.size()) {
        *problem = QStringLiteral("option %1 needs a value").arg(a);
        return false;
      }
      const QString v = args[++i];
      if (a == u"--title") o->title = v;
      if (a == u"--artist") o->artist = v;
      if (a == u"--album") o->album = v;
      if (a == u"--pick") {
        bool ok = false;
        // toInt fails on "x" or "2.5", and 0 or negatives are refused as well, so pick is at least
        // 1 whenever parse succeeds.
        o->pick = v.toInt(&ok);
        if (!ok || o->pick < 1) {
          *problem = QStringLiteral("--pick expects a number from 1");
          return false;
        }
      }
      if (a == u"--cover") {
        if (v != u"small" && v != u"large") {
          *problem = QStringLiteral("--cover expects small or large");
          return false;
        }
        o->cover = v;
      }
      if (a == u"--setting") {
        const qsizetype eq = v.indexOf(u'=');
        // The key must be one of the names in DefaultSettings' registration table; eq <= 0 refuses
        // a missing "=" or an empty key.
        if (eq <= 0 || !DefaultSettings::registrationTable().contains(v.left(eq))) {
          *problem = QStringLiteral("unknown setting \"%1\"").arg(v);
          return false;
        }
        o->settings.insert(v.left(eq), v.mid(eq + 1));
      }
      continue;
    }
    if (a.startsWith(u"--")) {
      *problem = QStringLiteral("unknown option \"%1\"").arg(a);
      return false;
    }
    // A second non-option argument is refused rather than ignored.
    if (!o->path.isEmpty()) {
      *problem = QStringLiteral("one file at a time");
      return false;
    }
    o->path = a;
  }
  if (o->path.isEmpty()) {
    *problem = QStringLiteral("no file given");
    return false;
  }
  return true;
}

// Runs the main loop until done() holds.
void waitFor(const std::function<bool()> &done) {
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  tick.start(5);
  if (!done()) loop.exec();
}

void writeRelease(JsonWriter &json, const VXMBRelease &r) {
  json.beginObject();
  json.key("id");
  json.value(r.id);
  json.key("title");
  json.value(r.title);
  json.key("media");
  json.beginArray();
  for (const VXMBMedium &m : r.media) {
    json.beginObject();
    json.key("position");
    json.value(m.position);
    json.key("format");
    json.value(m.format);
    json.key("tracks");
    json.beginArray();
    for (const VXMBTrack &t : m.tracks) {
      json.beginObject();
      json.key("position");
      json.value(t.position);
      json.key("title");
      json.value(t.recording.title);
      json.key("recordingId");
      json.value(t.recording.id);
      json.endObject();
    }
    json.endArray();
    json.endObject();
  }
  json.endArray();
  json.endObject();
}

class Lookup {
 public:
  Lookup(const Options &o, QIODevice &out) : o_(o), out_(out), json_(buffer_) {}

  int run() {
    file_ = QMKAudioFileMgr::createAudioFileWithPath(o_.path, true);
    // fail opens the top-level object itself when nothing has been written yet, so an early
    // failure still prints {"error": ...}.
    if (!file_) return fail(PathJson::missingReason(o_.path));
    // The same conversion is applied to the file's title and artist handed to
    // VXMBTrackValues::build below.
    const auto shown = [](const QString &v) { return QMKAudioFile::convertStringToGEncoding(v); };
    const QString title = o_.title.value_or(shown(file_->title()));
    const QString artist = o_.artist.value_or(shown(file_->artist()));
    const QString album = o_.album.value_or(shown(file_->album()));
    // Options given as empty strings count as empty here, so nothing is searched when all three
    // end up empty.
    if (title.isEmpty() && artist.isEmpty() && album.isEmpty())
      return fail(VXMBTexts::kFieldsRequired);
    json_.beginObject();
    json_.key("query");
    const QString query = VXMBQuery::build(title, artist, album);
    json_.value(query);

    std::optional<VXMBSearchAnswer> answer;
    QMKError error;
    bool done = false;
    // The answer is kept only when a is non-null; error is kept either way so the failure message
    // can use it.
    VXMusicBrainzClient::search(query, nullptr, [&](const VXMBSearchAnswer *a, const QMKError &e) {
      if (a) answer = *a;
      error = e;
      done = true;
    });
    waitFor([&] { return done; });
    if (!answer) return fail(VXMBTexts::searchFailed(error));
    writeResults(*answer);
    if (answer->recordings.isEmpty()) return fail(VXMBTexts::kNoResult);
    // A single result is taken whatever --pick says. Otherwise --pick 3 gives index 2, and with 2
    // results the check below refuses it.
    const int index = answer->recordings.size() == 1 ? 0 : o_.pick - 1;
    if (index >= answer->recordings.size())
      return fail(QStringLiteral("there are only %1 results").arg(answer->recordings.size()));
    const VXMBRecording &recording = answer->recordings[index];
    if (recording.releases.isEmpty()) return fail(QStringLiteral("the recording lists no release"));
    // Only the recording's first release is looked up.
    const QString releaseId = recording.releases.first().id;

    // The release and its cover art are asked for at once, as the window does.
    std::optional<VXMBRelease> release;
    std::optional<VXMBCoverArtItem> cover;
    bool releaseDone = false, coverDone = false;
    VXMusicBrainzClient::lookupRelease(releaseId, nullptr,
                                       [&](const VXMBRelease *r, const QMKError &e) {
                                         if (r) release = *r;
                                         error = e;
                                         releaseDone = true;
                                       });
    VXMusicBrainzCoverArtFetcher fetcher;
    fetcher.fetchImageWithReleaseID(
        releaseId,
        [&](const QString &, const std::optional<VXMBCoverArtItem> &item, const QMKError &) {
          cover = item;
          coverDone = true;
        });
    // Both callbacks must have run before going on, whichever order they come in.
    waitFor([&] { return releaseDone && coverDone; });
    // error now holds the release lookup's error, which replaced the one from the search.
    if (!release) return fail(VXMBTexts::albumFailed(error));

    // The default row and values come from the file's own title and artist, not from --title or
    // --artist.
    const VXMBTrackValues values =
        VXMBTrackValues::build(*release, shown(file_->title()), shown(file_->artist()));
    const VXMBTrack *track = VXMBTrackValues::trackAtRow(*release, values.defaultRow);
    const QMap<int, QString> trackValues =
        track ? values.byRecordingId.value(track->recording.id) : QMap<int, QString>();
    json_.key("release");
    writeRelease(json_, *release);
    json_.key("defaultRow");
    json_.value(values.defaultRow);
    json_.key("values");
    json_.beginObject();
    // Types are walked in numeric order, and empty values are left out.
    for (int type = 0; type < VXMBKeyTypes::kCount; ++type) {
      const QString v = trackValues.value(type);
      if (v.isEmpty()) continue;
      json_.key(VXMBKeyTypes::fieldKey(type));
      json_.value(v);
    }
    json_.endObject();
    json_.key("coverArt");
    writeCover(cover);
    if (o_.apply) return apply(trackValues, cover);
    return finish(0);
  }

 private:
  void writeResults(const VXMBSearchAnswer &answer) {
    json_.key("results");
    json_.beginArray();
    for (const VXMBRecording &r : answer.recordings) {
      const VXMBResultRow row = VXMBResultRow::of(r);
      json_.beginObject();
      const std::pair<const char *, QString> members[] = {
          {"trackname", row.trackname}, {"length", row.length}, {"artist", row.artist},
          {"release", row.release},     {"date", row.date},     {"country", row.country},
          {"type", row.type},           {"recordingId", r.id}};
      for (const auto &[k, v] : members) {
        json_.key(k);
        json_.value(v);
      }
      json_.endObject();
    }
    json_.endArray();
  }

  void writeCover(const std::optional<VXMBCoverArtItem> &cover) {
    // A cover whose three addresses are all empty is written as null, like a missing one; inside a
    // written cover each empty address is null.
    if (!cover || (cover->largeImageUrl.isEmpty() && cover->largeThumbnail.isEmpty() &&
                   cover->smallThumbnail.isEmpty())) {
      json_.null();
      return;
    }
    json_.beginObject();
    json_.key("large");
    json_.stringOrNull(cover->largeImageUrl.isEmpty() ? QString() : cover->largeImageUrl);
    json_.key("largeThumbnail");
    json_.stringOrNull(cover->largeThumbnail.isEmpty() ? QString() : cover->largeThumbnail);
    json_.key("smallThumbnail");
    json_.stringOrNull(cover->smallThumbnail.isEmpty() ? QString() : cover->smallThumbnail);
    json_.endObject();
  }

  int apply(const QMap<int, QString> &values, const std::optional<VXMBCoverArtItem> &cover) {
    Artwork picture;
    if (!o_.cover.isEmpty()) {
      // --cover small takes smallThumbnail and --cover large takes largeThumbnail, not
      // largeImageUrl.
      const QString address = !cover                 ? QString()
                              : o_.cover == u"small" ? cover->smallThumbnail
                                                     : cover->largeThumbnail;
      if (address.isEmpty())
        return fail(QStringLiteral("the release has no cover art of that size"));
      HttpRequest r;
      r.url = QUrl(address);
      r.maxBytes = HttpRequest::kImageCap;
      r.headers.append(qMakePair(QByteArray("User-Agent"), VXOnlineSettings::userAgent()));
      std::optional<HttpResponse> got;
      HttpClient::shared().get(r, nullptr, [&](const HttpResponse &a) { got = a; });
      // waitFor returns only once the callback has filled got, so the dereference below reads a
      // set optional.
      waitFor([&] { return got.has_value(); });
      if (!got->ok()) return fail(QStringLiteral("cover art: %1").arg(got->describe()));
      picture = Artwork::fromData(got->body);
      if (picture.isNull()) return fail(QStringLiteral("cover art: the answer is no picture"));
    }
    // nullptr is passed when --cover was not given; otherwise the fetched picture, already checked
    // to be non-null.
    VXMBSaveToLocal::apply(*file_, values, picture.isNull() ? nullptr : &picture);
    QMKError failure;
    // The file is saved back under the path it was opened from.
    const bool saved = file_->saveNew(o_.path, &failure);
    json_.key("saved");
    json_.value(saved);
    if (!saved)
      return fail(failure.message.isEmpty() ? QStringLiteral("save failed") : failure.message);
    return finish(0);
  }

  // Ends the object with the reason; a failure exits 1.
  int fail(const QString &why) {
    if (buffer_.isEmpty()) json_.beginObject();
    json_.key("error");
    json_.value(why);
    return finish(1);
  }

  // Closes the top-level object and writes the whole buffer at once, so nothing reaches out before
  // the run ends.
  int finish(int code) {
    json_.endObject();
    buffer_ += '\n';
    out_.write(buffer_);
    return code;
  }

  // Only a reference is held, so the Options must outlive the Lookup; run keeps both on its stack.
  const Options &o_;
  QIODevice &out_;
  QByteArray buffer_;
  JsonWriter json_;
  QMKAudioFilePtr file_;
};

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  Options o;
  QString problem;
  if (!parse(args, &o, &problem)) {
    err << "quillmark-cli musicbrainz: " << problem << "\n" << kUsage;
    return 2;
  }
  // For this run only: in memory, above whatever the store holds.
  VXOnlineSettings::setOverrides(o.settings);
  if (!o.settings.isEmpty()) UserDefaults::standard().registerDefaults(o.settings);
  // A temporary Lookup is enough because run finishes all its waiting before it returns.
  return Lookup(o, out).run();
}

}  // namespace MusicBrainzCommand
