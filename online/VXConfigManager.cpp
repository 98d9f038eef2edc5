/*
 * Fetches the online configuration and stores its one flag. getOnlineConfig allows one fetch per
 * minute, then doGetOnlineConfig builds a GET whose query carries the escaped program and system
 * versions. The answer body goes through experimentalOf, and setExperimental stores the result in
 * the user defaults. The shared instance is created once and never deleted.
 */
#include "online/VXConfigManager.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "compnents/Shared/GlobalFun.h"
#include "online/VXOnlineLog.h"
#include "online/VXOnlineSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

VXConfigManager &VXConfigManager::sharedInstance() {
  static VXConfigManager *manager = new VXConfigManager;  // lives for the process
  return *manager;
}

void VXConfigManager::resetThrottle() {
  lastFetch_.invalidate();
}

void VXConfigManager::getOnlineConfig() {
  if (lastFetch_.isValid() && lastFetch_.elapsed() < 60000) {
    qCDebug(lcOnline) << "online configuration fetched" << lastFetch_.elapsed()
                      << "ms ago; not again yet";
    return;
  }
  // The timer restarts before anything is sent, so a fetch that fails, or that sends nothing
  // because no service is set, still holds the next one back for a minute.
  lastFetch_.start();
  doGetOnlineConfig();
}

bool VXConfigManager::doGetOnlineConfig() {
  const QString base = VXOnlineSettings::baseURL(VXOnlineSettings::kOnlineConfigURL, QString());
  if (base.isEmpty()) {
    qCDebug(lcOnline) << "no online configuration service set; nothing sent";
    return false;
  }
  // The values are escaped rather than inserted as they are: a system version holds spaces
  // and slashes.
  const QByteArray query =
      "appver=" + QUrl::toPercentEncoding(GlobalFun::getAppVersion()) +
      "&appid=" + QUrl::toPercentEncoding(QStringLiteral("org.quillmark.QuillMark")) +
      "&sysver=" + QUrl::toPercentEncoding(GlobalFun::getSystemVersionString()) + "&appstore=0";
  HttpRequest r;
  r.url = QUrl::fromEncoded(base.toUtf8() + "/common_task/getconfig.php?" + query);
  r.headers.append(qMakePair(QByteArray("User-Agent"), VXOnlineSettings::userAgent()));
  r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
  r.maxBytes = HttpRequest::kTextCap;
  // Only one request is kept. A new fetch cancels the one still in flight before the handle is
  // replaced.
  if (pending_) pending_->cancel();
  pending_ =
      HttpClient::shared().get(r, this, [this](const HttpResponse &answer) {
        pending_.reset();
        if (!answer.ok()) {
          qCDebug(lcOnline).noquote()
              << QStringLiteral("get configure error : %1").arg(answer.describe());
          return;
        }
        setExperimental(experimentalOf(answer.body));
      });
  return true;
}

bool VXConfigManager::experimentalOf(const QByteArray &body) {
  static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
  QString text = QString::fromUtf8(body);
  // Anything between angle brackets is removed before parsing, so a JSON body wrapped in markup
  // still parses. A body that is not a JSON object, or that lacks the key, counts as true.
  text.remove(markup);
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject() || !doc.object().contains(kExperimentalKey)) return true;
  return doc.object().value(kExperimentalKey).toVariant().toBool();
}

void VXConfigManager::setExperimental(bool value) {
  UserDefaults::standard().setBool(value, kExperimentalKey);
  UserDefaults::standard().synchronize();
  // experimental() always answers true, so the notification is posted only when the stored value
  // is false.
  if (value != experimental()) NotificationCenter::defaultCenter().post(kDidChangeNotification);
}
