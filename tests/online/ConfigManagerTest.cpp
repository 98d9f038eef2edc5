/*
 * Tests how the shared config manager fetches its online configuration. It sends nothing while no
 * service address is set, sends at most one request while the throttle holds, and stores the
 * experimental flag only when the JSON reply states it. Each change is announced through the
 * notification center, and Watch counts those posts.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/VXConfigManager.h"
#include "platform/NotificationCenter.h"

using qmktest::LoopbackHttpServer;

namespace {
// Counts posts of the config manager's change notification; owner is the object registered as the
// observer.
struct Watch {
  QObject owner;
  int posts = 0;
  Watch() {
    NotificationCenter::defaultCenter().addObserver(
        &owner, VXConfigManager::kDidChangeNotification,
        [this](const QString &, void *, const QVariantMap &) { ++posts; });
  }
};
}  // namespace

TEST(ConfigManager, SendsNothingWithoutAServiceAddress) {
  LoopbackHttpServer server(
      [](const auto &) { return LoopbackHttpServer::text("{}", "application/json"); });
  VXConfigManager &m = VXConfigManager::sharedInstance();
  m.resetThrottle();
  // With no OnlineConfigURL set, the fetch declines and returns false.
  EXPECT_FALSE(m.doGetOnlineConfig());
  m.getOnlineConfig();
  // The condition never holds, so this is a fixed 200 ms wait that gives any stray request time to
  // arrive.
  qmktest::waitUntil([] { return false; }, 200);
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_TRUE(m.experimental());
}

TEST(ConfigManager, FetchesAtMostOnceAMinuteAndStoresTheFlag) {
  // Only an explicit false is stored and posted. A missing key, a body that is not JSON, or an
  // error status keeps the preset true and posts nothing.
  const struct {
    const char *name;
    QByteArray body;
    int status;
    bool stored;
    int posts;
  } cases[] = {
      {"flag false", R"({"ExperimentalKey1": false})", 200, false, 1},
      {"flag missing", R"({"other": 1})", 200, true, 0},
      {"not JSON", "<html>x</html>", 200, true, 0},
      {"server error", "{}", 500, true, 0},  // nothing changes: the earlier true stays
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const auto &) {
      return LoopbackHttpServer::text(c.body, "application/json", c.status);
    });
    UserDefaults::standard().setString(server.baseUrl(), "OnlineConfigURL");
    UserDefaults::standard().setBool(true, VXConfigManager::kExperimentalKey);
    Watch watch;
    VXConfigManager &m = VXConfigManager::sharedInstance();
    // Clears the once-a-minute limit left by the previous case, so this case can fetch again.
    m.resetThrottle();
    m.getOnlineConfig();
    m.getOnlineConfig();  // activated again at once: no second request
    ASSERT_TRUE(qmktest::waitUntil([&] { return !server.requests().isEmpty(); }));
    qmktest::waitUntil([] { return false; }, 200);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path(), "/common_task/getconfig.php");
    EXPECT_EQ(server.requests()[0].query("appstore"), "0");
    EXPECT_FALSE(server.requests()[0].query("sysver").isEmpty());
    EXPECT_EQ(UserDefaults::standard().boolForKey(VXConfigManager::kExperimentalKey), c.stored);
    EXPECT_EQ(watch.posts, c.posts);
    // experimental() reads true in every case, even after false has been stored.
    EXPECT_TRUE(m.experimental());
  }
}
