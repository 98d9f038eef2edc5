/*
 * Runs artwork or lyrics lookups for a list of items on one worker thread and reports each step on
 * the main thread. start builds a shared Run, keeps it in run_ and hands it to the thread. The
 * worker calls onStarting and onOutcome per item through queued calls on the application object,
 * then onFinished once. cancel flags the Run and its request handle; per-item callbacks queued
 * after that are dropped, but the finish is still told. apply, called by the owner, writes a found
 * outcome into a file and returns a status line.
 */
#include "online/VXBatchDownload.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "online/VXConfigManager.h"
#include "online/VXOnlineLog.h"
#include "online/VXOnlineSettings.h"

namespace F = OnlineAlbumImgLRCFetcher;

// Everything the worker touches lives here, shared through shared_ptr by run_, the thread and
// every queued callback. It therefore outlives a start that replaces run_.
struct VXBatchDownload::Run {
  QList<Item> items;
  Kind kind = Artwork;
  F::Chooser chooser;
  std::atomic<bool> cancelled{false};
  HttpRequestHandlePtr handle = std::make_shared<HttpRequestHandle>();
  QPointer<VXBatchDownload> owner;  // read on the main thread only
  std::thread worker;

  // Runs fn on the main thread, unless the run was cancelled or its owner is gone by then.
  void post(std::function<void(VXBatchDownload &)> fn, const std::shared_ptr<Run> &self) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, fn = std::move(fn)] {
          // The lambda holds self, which keeps the Run alive until the call has run on the main
          // thread.
          if (self->owner && !self->cancelled.load()) fn(*self->owner);
        },
        Qt::QueuedConnection);
  }

  void work(const std::shared_ptr<Run> &self);
  Outcome artworkFor(const Item &item, QHash<QString, Outcome> &cache);
  Outcome lyricsFor(const Item &item, const std::shared_ptr<Run> &self);
};

namespace {

VXBatchDownload::Outcome outcome(VXBatchDownload::Outcome::Status status, const QString &why = {}) {
  VXBatchDownload::Outcome o;
  o.status = status;
  o.why = why;
  return o;
}

// Callers handle Found themselves; here every other status, NotFound included, maps to NotFound.
VXBatchDownload::Outcome fromLookup(const F::Result &r) {
  switch (r.status) {
    case F::Result::Cancelled:
      return outcome(VXBatchDownload::Outcome::Cancelled);
    case F::Result::Failed:
      return outcome(VXBatchDownload::Outcome::Failed, r.error);
    default:
      return outcome(VXBatchDownload::Outcome::NotFound);
  }
}

}  // namespace

// The album artist stands in when the artist is blank. The duration is rounded to whole seconds:
// 215.6 becomes 216 and 215.4 becomes 215.
VXBatchDownload::Item VXBatchDownload::Item::of(const QMKAudioFile &file) {
  Item item;
  item.artist = file.artist().trimmed().isEmpty() ? file.albumArtist() : file.artist();
  item.title = file.title();
  item.album = file.album();
  item.fileName = file.fileName();
  item.durationSeconds = int(file.duration() + 0.5);
  return item;
}

VXBatchDownload::VXBatchDownload(QObject *parent) : QObject(parent) {}

VXBatchDownload::~VXBatchDownload() {
  cancel();
  if (run_ && run_->worker.joinable()) run_->worker.join();
}

bool VXBatchDownload::isRunning() const {
  // False once cancelled, once the finish has run (it sets cancelled), or when the owner is gone.
  return run_ && !run_->cancelled.load() && run_->owner;
}

void VXBatchDownload::cancel() {
  if (!run_) return;
  run_->cancelled.store(true);
  run_->handle->cancel();
}

bool VXBatchDownload::start(const QList<Item> &items, Kind kind) {
  if (isRunning()) return false;
  // A finished or cancelled worker is joined before its Run is replaced; the check above refuses
  // while one is still live.
  if (run_ && run_->worker.joinable()) run_->worker.join();
  // The XML parser is set up here on the main thread before the worker can use it.
  F::prepareOnMainThread();
  auto run = std::make_shared<Run>();
  run->items = items;
  run->kind = kind;
  run->chooser = chooser;
  run->owner = this;
  run_ = run;
  run->worker = std::thread([run] { run->work(run); });
  return true;
}

void VXBatchDownload::Run::work(const std::shared_ptr<Run> &self) {
  QHash<QString, Outcome> pictures;
  // Cancel is checked before each item and again after it, so no outcome is posted for an
  // interrupted lookup.
  for (int i = 0; i < items.size() && !cancelled.load(); ++i) {
    post(
        [i](VXBatchDownload &d) {
          if (d.onStarting) d.onStarting(i);
        },
        self);
    const Outcome found =
        kind == Artwork ? artworkFor(items[i], pictures) : lyricsFor(items[i], self);
    if (found.status == Outcome::Cancelled || cancelled.load()) break;
    post(
        [i, found](VXBatchDownload &d) {
          if (d.onOutcome) d.onOutcome(i, found);
        },
        self);
  }
  // The end is told even after Cancel, so the owner can close its progress and report.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self] {
        if (!self->owner) return;
        VXBatchDownload &d = *self->owner;
        // exchange marks the run as over, which makes isRunning false, and also tells whether a
        // cancel came first.
        const bool wasCancelled = self->cancelled.exchange(true);
        if (d.onFinished) d.onFinished(wasCancelled);
      },
      Qt::QueuedConnection);
}

VXBatchDownload::Outcome VXBatchDownload::Run::artworkFor(const Item &item,
                                                          QHash<QString, Outcome> &cache) {
  if (item.artist.trimmed().isEmpty() || item.album.trimmed().isEmpty())
    return outcome(Outcome::Skipped, QStringLiteral("no artist or album"));
  // Joins the case-folded artist and album with a NUL. "Band"/"Best" and "band"/"best" share an
  // entry, while ("ab", "c") and ("a", "bc") stay apart.
  const QString key = item.artist.toCaseFolded() + QChar(0) + item.album.toCaseFolded();
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  const F::Result address = F::fetchAlbumImgWithArtist(item.artist, item.album, handle);
  Outcome result;
  if (address.status != F::Result::Found) {
    result = fromLookup(address);
  } else {
    qCDebug(lcOnline) << "picture for" << item.artist << item.album << "at" << address.value;
    HttpRequest request;
    request.url = QUrl(address.value);
    request.headers.append(qMakePair(QByteArray("User-Agent"), VXOnlineSettings::userAgent()));
    request.maxBytes = HttpRequest::kImageCap;
    const HttpResponse answer = HttpClient::shared().getSync(request, handle);
    // Checks the run's flag as well as the answer, so a cancel during the download is never
    // reported as a failure.
    if (cancelled.load() || answer.error == HttpResponse::Error::Cancelled) {
      result = outcome(Outcome::Cancelled);
    } else if (!answer.ok()) {
      result = outcome(
          Outcome::Failed,
          QStringLiteral("the picture could not be downloaded (%1)").arg(answer.describe()));
    } else {
      const ::Artwork picture = ::Artwork::fromData(answer.body);
      // Bytes that Artwork::fromData cannot turn into a picture end as Failed.
      if (picture.isNull()) {
        result = outcome(Outcome::Failed, QStringLiteral("the downloaded file is not a picture"));
      } else {
        result = outcome(Outcome::Found);
        result.picture = picture;
      }
    }
  }
  // Found, NotFound and Failed outcomes are cached, so later items with the same artist and album
  // reuse them without a request; a Cancelled outcome is not cached.
  if (result.status != Outcome::Cancelled) cache.insert(key, result);
  return result;
}

VXBatchDownload::Outcome VXBatchDownload::Run::lyricsFor(const Item &item,
                                                         const std::shared_ptr<Run> &self) {
  // Lyrics are fetched only while the experimental setting is on.
  if (!VXConfigManager::sharedInstance().experimental())
    return outcome(Outcome::Skipped, QStringLiteral("lyric download is turned off"));
  if (item.artist.trimmed().isEmpty() || item.title.trimmed().isEmpty())
    return outcome(Outcome::Skipped, QStringLiteral("no artist or title"));
  F::Chooser ask;
  if (chooser) {
    // The chooser is a window: it runs on the main thread while this worker waits, waking
    // now and then to honour Cancel.
    ask = [this, self](const QList<LRCSelectItem> &items, const QString &title,
                       const QString &artist) {
      // Each call posts the real chooser to the main thread and waits on a promise in 100 ms
      // slices. A cancel makes the worker return -1 without waiting further. A chooser call that
      // runs after a cancel, or after the owner is gone, answers -1 itself.
      auto answer = std::make_shared<std::promise<int>>();
      std::future<int> row = answer->get_future();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, answer, items, title, artist] {
            const bool live = self->owner && !self->cancelled.load();
            answer->set_value(live ? self->chooser(items, title, artist) : -1);
          },
          Qt::QueuedConnection);
      while (row.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (cancelled.load()) return -1;
      return row.get();
    };
  }
  const F::Result r =
      F::fetchLRCWithTitle(item.title, item.artist, item.album, item.durationSeconds, ask, handle);
  if (r.status != F::Result::Found) return fromLookup(r);
  Outcome found = outcome(Outcome::Found);
  found.lyrics = r.value;
  return found;
}

QString VXBatchDownload::apply(QMKAudioFile &file, Kind kind, const Outcome &outcome,
                               int artworkOption) {
  switch (outcome.status) {
    case Outcome::NotFound:
      return QStringLiteral("not found");
    case Outcome::Skipped:
      return QStringLiteral("skipped: ") + outcome.why;
    case Outcome::Failed:
      return QStringLiteral("failed: ") + outcome.why;
    case Outcome::Cancelled:
      return QStringLiteral("skipped: cancelled");
    case Outcome::Found:
      break;
  }
  if (kind == Lyrics) {
    const bool had = !file.lyric().isEmpty();
    // Identical lyrics leave the file untouched and not marked modified; otherwise the result says
    // whether there was text before.
    if (file.lyric() == outcome.lyrics) return QStringLiteral("unchanged");
    file.setLyric(outcome.lyrics);
    file.setStatus(QMKAudioFile::Modified);
    return had ? QStringLiteral("replaced") : QStringLiteral("added");
  }
  // Each file gets a list of its own, never one shared with another file.
  const QMKArtworkList before = file.albumImg();
  QMKArtworkList after;
  // Option 0 replaces every picture, 1 puts the new one first and 2 puts it last; any other value
  // changes nothing. With two pictures already present, option 1 gives three, the new one at the
  // front.
  switch (artworkOption) {
    case 0:
      after = {outcome.picture};
      break;
    case 1:
      after = QMKArtworkList{outcome.picture} + before;
      break;
    case 2:
      after = before + QMKArtworkList{outcome.picture};
      break;
    default:
      return QStringLiteral("skipped: the artwork setting adds no picture");
  }
  file.setAlbumImg(after);
  file.setStatus(QMKAudioFile::Modified);
  // "replaced" comes back only when option 0 removed existing pictures; prepending or appending
  // always reports "added".
  return artworkOption == 0 && !before.isEmpty() ? QStringLiteral("replaced")
                                                 : QStringLiteral("added");
}
