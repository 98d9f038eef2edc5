// MusicBrainz lookup: how long a 100-track release answer takes to parse, and whether the
// window ever holds the main thread while requests run against a slow loopback server.
//   MusicBrainzBench [rounds]
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "BenchTiming.h"
#include "online/VXMBTrackValues.h"
#include "online/VXMBXmlParser.h"
#include "online/widgets/VXMBCoverImageView.h"
#include "online/widgets/VXMusicBrainzSearchWndCtl.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Artist n has the id art-n, the name "Artist n" and the sort name "n, Artist".
QByteArray artist(int n) {
  return "<artist id=\"art-" + QByteArray::number(n) + "\"><name>Artist " + QByteArray::number(n) +
         "</name><sort-name>" + QByteArray::number(n) + ", Artist</sort-name></artist>";
}

// A release lookup answer shaped like the service's: media of 25 tracks, each recording
// with its credit, ISRCs and a work with composer and lyricist relations.
QByteArray releaseXml(int tracks) {
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata xmlns=\"http://musicbrainz.org/ns/"
      "mmd-2.0#\"><release id=\"rel-big\"><title>Big Box</title><status>Official</status>"
      "<text-representation><language>eng</language><script>Latn</script></text-representation>"
      "<artist-credit><name-credit>" +
      artist(0) +
      "</name-credit></artist-credit><release-group id=\"rg\" type=\"Album\"><primary-type>Album"
      "</primary-type></release-group><date>2020-01-01</date><country>GB</country><barcode>123"
      "</barcode><asin>B0</asin><label-info-list><label-info><catalog-number>C1</catalog-number>"
      "<label id=\"l\"><name>Label</name></label></label-info></label-info-list><medium-list>";
  // One medium per 25 tracks. With 100 tracks this makes four full media. With 60 tracks it makes
  // three, the last holding 10 tracks, although its track-list count still says 25.
  for (int m = 0; m * 25 < tracks; ++m) {
    x += "<medium><position>" + QByteArray::number(m + 1) +
         "</position><format>CD</format><track-list count=\"25\">";
    for (int t = 0; t < 25 && m * 25 + t < tracks; ++t) {
      // n is the index across the whole release, while each track's position restarts at 1 within
      // its medium.
      const QByteArray n = QByteArray::number(m * 25 + t);
      // Track t of a medium credits artists t and t+1, and its work credits t+2 as composer and
      // t+3 as lyricist. Track 3 of the first medium is therefore "Song 3", credited to Artist 3
      // and Artist 4.
      x += "<track id=\"t" + n + "\"><position>" + QByteArray::number(t + 1) +
           "</position><length>200000</length><recording id=\"rec-" + n + "\"><title>Song " + n +
           "</title><length>200000</length><artist-credit><name-credit>" + artist(t) +
           "</name-credit><name-credit>" + artist(t + 1) +
           "</name-credit></artist-credit><isrc-list><isrc id=\"GBAAA00" + n +
           "\"/></isrc-list><relation-list target-type=\"work\"><relation type=\"performance\">"
           "<work id=\"w" +
           n + "\"><title>Song " + n +
           "</title><relation-list target-type=\"artist\"><relation type=\"composer\">" +
           artist(t + 2) + "</relation><relation type=\"lyricist\">" + artist(t + 3) +
           "</relation></relation-list></work></relation></relation-list></recording></track>";
    }
    x += "</track-list></medium>";
  }
  return x + "</medium-list></release></metadata>";
}

// A search answer holding one recording, "Song 3" by Artist 3, listed on the release rel-big. The
// server answers rel-big's lookup path with the 100-track release.
QByteArray searchXml() {
  return "<?xml version=\"1.0\"?><metadata xmlns=\"http://musicbrainz.org/ns/mmd-2.0#\">"
         "<recording-list count=\"1\"><recording id=\"rec-3\"><title>Song 3</title><length>"
         "200000</length><artist-credit><name-credit>" +
         artist(3) +
         "</name-credit></artist-credit><release-list><release id=\"rel-big\"><title>Big Box"
         "</title></release></release-list></recording></recording-list></metadata>";
}

// Times every event the main thread handles in the thread's own CPU time, which the
// machine's other load does not inflate: the longest is the longest the window kept the
// main thread busy.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    // Only the outermost notify is timed. An event delivered while another is being handled runs
    // inside the outer timing, so it is counted once as part of that event rather than on its own.
    if (depth_++ > 0) {
      const bool r = QApplication::notify(receiver, event);
      --depth_;
      return r;
    }
    const double start = cpuMs();
    const bool r = QApplication::notify(receiver, event);
    longest = std::max(longest, cpuMs() - start);
    --depth_;
    return r;
  }
  // Returns the calling thread's CPU time in milliseconds. For example, 2 s and 500,000,000 ns is
  // 2500 ms.
  static double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
  }
  // Public so main can reset it after the idle phase.
  double longest = 0;

 private:
  int depth_ = 0;
};

// The data source that hands the window its selected file: one shared object whose title and
// artist main sets below.
struct Host : VXMusicBrainzSearchWndCtlDataSource {
  QMKAudioFilePtr file = std::make_shared<QMKAudioFile>();
  QMKAudioFilePtr mbSearchWndCtlGetSelectedAudioFile(VXMusicBrainzSearchWndCtl *) override {
    return file;
  }
};

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir config;
  bench::prepareWindowedRun(config);
  TimedApplication app(argc, argv);
  // atoi gives 0 for text that is not a number, which is raised to 1. Without an argument, three
  // rounds are run.
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

  // Parse.
  const QByteArray big = releaseXml(100);
  QList<double> parse, values;
  // The VXMBRelease is declared inside the loop, so each of the 50 parses fills an empty one. The
  // track values are then built from the release just parsed.
  for (int i = 0; i < 50; ++i) {
    VXMBRelease r;
    QString why;
    parse << bench::timeMs([&] { VXMBXmlParser::parseRelease(big, &r, &why); });
    // The title and artist passed here are those of track 3's recording in the generated release.
    values << bench::timeMs([&] { VXMBTrackValues::build(r, "Song 3", "Artist 3"); });
  }
  std::printf(
      "100-track release answer (%lld bytes): parse median %.2f ms, best %.2f ms;"
      " track values median %.2f ms (goal: parse < 20 ms)\n",
      qlonglong(big.size()), bench::median(parse), bench::best(parse), bench::median(values));

  // Main-thread stalls while a slow server answers: every answer starts after 300 ms and
  // drips in 20 pieces 40 ms apart; the cover is a 500-pixel JPEG thumbnail.
  QImage noise(500, 500, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x)
      noise.setPixel(x, y, qRgb(x * 7 % 256, y * 3 % 256, (x ^ y) % 256));
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 85);
  }
  // Empty when the server is created. It is filled in once the server's URL is known, and the
  // handler captures it by reference, so every request sees the filled value.
  QByteArray base;
  qmktest::LoopbackHttpServer server([&](const qmktest::LoopbackHttpServer::Request &q) {
    qmktest::LoopbackHttpServer::Response r;
    // Routes by path: the recording search, the release lookup, the image, and anything else.
    // Anything else gets a JSON listing whose small and large thumbnail URLs both point back at
    // this server's /img.
    if (q.path() == "/ws/2/recording/")
      r = qmktest::LoopbackHttpServer::text(searchXml(), "application/xml");
    else if (q.path().startsWith("/ws/2/release/"))
      r = qmktest::LoopbackHttpServer::text(big, "application/xml");
    else if (q.path() == "/img")
      r = qmktest::LoopbackHttpServer::text(jpeg, "image/jpeg");
    else
      r = qmktest::LoopbackHttpServer::text(R"({"images":[{"image":"x","thumbnails":{"small":")" +
                                                base + R"(/img","large":")" + base + R"(/img"}}]})",
                                            "application/json");
    r.delayMs = 300;
    r.dripChunks = 20;
    r.dripDelayMs = 40;
    return r;
  });
  base = server.baseUrl().toUtf8();
  // Both URLs point at the loopback server and are set before the window is created.
  UserDefaults::standard().setString(server.baseUrl(), "MusicBrainzBaseURL");
  UserDefaults::standard().setString(server.baseUrl(), "CoverArtBaseURL");
  Host host;
  host.file->setTitle("Song 3");
  host.file->setArtist("Artist 3");
  VXMusicBrainzSearchWndCtl wnd;
  wnd.setDataSource(&host);
  wnd.flushPanelWithSelectinChanged();
  wnd.show();

  QElapsedTimer clock;
  qint64 last = 0, worst = 0;
  QList<double> gaps;
  QTimer tick;
  // Each tick records the time since the one before. The first tick, with last still 0, only sets
  // the starting point.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last) {
      worst = std::max(worst, now - last);
      gaps << double(now - last) / 1e6;
    }
    last = now;
  });
  clock.start();
  tick.start(5);
  // The same timer with nothing to do first: what the machine itself adds.
  {
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1000) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Sorted so the median and the printed figures come from an ordered list.
    std::sort(gaps.begin(), gaps.end());
    std::printf("idle main thread, same timer: median %.1f ms, worst %.1f ms\n",
                bench::median(gaps), double(worst) / 1e6);
    // All three figures are reset, so the lookup phase below is measured on its own, including the
    // longest event.
    gaps.clear();
    worst = 0;
    app.longest = 0;
  }
  QList<double> lookups;
  for (int i = 0; i < rounds; ++i) {
    const qint64 start = clock.nsecsElapsed();
    wnd.startNewSearch();
    // A lookup counts as done only when metadata is present, the cover-art status is hidden and
    // the cover image has stopped loading.
    while (!wnd.metaData() || wnd.coverArtStatusVisible() || wnd.coverImage()->isLoading())
      app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    lookups << double(clock.nsecsElapsed() - start) / 1e6;
  }
  tick.stop();
  // Sorting is needed for the percentile index below.
  std::sort(gaps.begin(), gaps.end());
  std::printf(
      "%d lookups against a slow loopback server: %s ms each;\n"
      "  main-thread timer gaps (5 ms timer): median %.1f ms, p99 %.1f ms, worst %.1f ms"
      " (goal: no stall over 50 ms)\n",
      rounds,
      [&] {
        // The buffer is static so the pointer returned to printf stays valid after the lambda
        // returns. It is cleared on entry so repeated calls do not append.
        static QByteArray s;
        s.clear();
        for (double ms : lookups) s += QByteArray::number(ms, 'f', 0) + ' ';
        return s.constData();
      }(),
      bench::median(gaps), gaps.isEmpty() ? 0 : gaps[int(gaps.size() * 0.99)], double(worst) / 1e6);
  // This CPU-time figure is not inflated by other load on the machine, unlike the wall-clock gaps
  // above.
  std::printf("  longest single main-thread event: %.1f ms of CPU time\n", app.longest);
  return 0;
}
