/*
 * Small stateless helpers: duration strings, collision-free output paths, folder creation,
 * recursive listing by extension, artwork encoding, size fitting, version strings, the account's
 * home folder and lyric tag stripping. The listing works on raw byte names through FileNames and
 * stat, so every listed path can be reopened. It also remembers canonical folders so that each is
 * visited only once. The lyric helper reads the TrimLRCTime setting on every call.
 */
#include "compnents/Shared/GlobalFun.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "compnents/Shared/Artwork.h"
#include "platform/FileNames.h"
#include "platform/UserDefaults.h"

namespace {

// NaN becomes 0, and any other value is clamped to about ±9e15 and then truncated toward zero, so
// 59.9 gives 59.
long long wholeSeconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  // Clamp before truncating so absurd values cannot overflow the conversion.
  constexpr double limit = 9.0e15;
  return static_cast<long long>(std::trunc(std::clamp(seconds, -limit, limit)));
}

QString timeString(long long s, bool withHours) {
  // Example: 3725 seconds is 1 hour, 2 minutes and 5 seconds, written "01:02:05" with hours and
  // "02:05" without. Hours are not wrapped at 24.
  const long long h = s / 3600, m = (s % 3600) / 60, r = s % 60;
  QString out;
  if (withHours) out += QString::asprintf("%02lld:", h);
  out += QString::asprintf("%02lld:%02lld", m, r);
  return out;
}

// Splits the last path component at its last dot; a leading dot starts a name, not an
// extension.
void splitName(const QString &name, QString &base, QString &extension) {
  // Example: "a.b.mp3" gives "a.b" and "mp3", while ".hidden" and "noext" keep the whole name and
  // get no extension.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) {
    base = name;
    extension.clear();
  } else {
    base = name.left(dot);
    extension = name.mid(dot + 1);
  }
}

// A dangling link is "something there" too: writing to it would land elsewhere.
bool pathTaken(const QString &path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

void listInto(const QString &folder, const QStringList &filter, QSet<QString> &visited,
              QStringList &out) {
  // Canonical paths stored in visited stop a loop of symbolic links from recursing forever, and
  // keep a folder reached by two routes from being listed twice.
  const QString canonical = FileNames::canonical(folder);
  if (canonical.isEmpty() || visited.contains(canonical)) return;
  visited.insert(canonical);

  // Read as bytes: QDirIterator spells a name that is not UTF-8 with U+FFFD, and the file
  // could then never be opened by the path listed.
  DIR *dir = ::opendir(FileNames::encode(folder).constData());
  if (!dir) return;
  while (const dirent *entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    const QString fileName = FileNames::decode(name);
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + fileName
                                                           : folder + QLatin1Char('/') + fileName;
    struct stat st;
    // stat follows links, so a link to a folder is descended into and a link to a file is listed.
    // Entries that stat cannot read are skipped.
    if (::stat(FileNames::encode(path).constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      listInto(path, filter, visited, out);
    } else if (S_ISREG(st.st_mode)) {
      QString base, extension;
      splitName(fileName, base, extension);
      // Only regular files whose extension is in filter, compared without case, are kept, in the
      // order readdir returns them.
      if (!extension.isEmpty() && filter.contains(extension, Qt::CaseInsensitive)) out << path;
    }
  }
  ::closedir(dir);
}

}  // namespace

QString GlobalFun::getTimeStringBySecond(double seconds) {
  const long long s = wholeSeconds(seconds);
  return timeString(s, s / 3600 > -1);
}

QString GlobalFun::getMTimeStringBySecond(double seconds) {
  const long long s = wholeSeconds(seconds);
  // Hours are shown only from one hour up, so 59 gives "00:59".
  return timeString(s, s / 3600 > 0);
}

QString GlobalFun::makeSureFullPathIdentical(const QString &path, const QString &extension) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = path.left(slash + 1);
  QString name = path.mid(slash + 1);

  QString base, ext;
  splitName(name, base, ext);
  // The extension is compared with case, so "song.MP3" asked for as "mp3" becomes "song.MP3.mp3".
  if (!extension.isEmpty() && ext != extension) name += QLatin1Char('.') + extension;
  if (!pathTaken(folder + name)) return folder + name;

  // Only the file name is numbered: a "(1)" in a folder name must not move the file.
  int n = 1;
  // Example with song.mp3 taken: song(1).mp3 is tried first, then "(1)" is replaced to give
  // song(2).mp3, and so on. A name that already holds "(1)" goes straight to "(2)".
  forever {
    splitName(name, base, ext);
    const QString tag = QStringLiteral("(%1)").arg(n);
    if (!name.contains(tag)) {
      base += tag;
    } else {
      ++n;
      base.replace(tag, QStringLiteral("(%1)").arg(n));
    }
    name = ext.isEmpty() ? base : base + QLatin1Char('.') + ext;
    if (!pathTaken(folder + name)) return folder + name;
  }
}

bool GlobalFun::MakeSureFolderExsist(const QString &folderPath) {
  if (folderPath.isEmpty()) return false;
  if (QFileInfo(folderPath).isDir()) return true;
  // mkpath creates every missing parent. The second check returns false if the path still is not a
  // folder afterwards.
  return QDir().mkpath(folderPath) && QFileInfo(folderPath).isDir();
}

QStringList GlobalFun::fileListAtDirenctory(const QString &folderPath, const QStringList &filter) {
  QStringList out;
  if (folderPath.isEmpty() || filter.isEmpty()) return out;
  QString folder = folderPath;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  struct stat st;
  if (::stat(FileNames::encode(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return out;
  QSet<QString> visited;
  listInto(folder, filter, visited, out);
  return out;
}

QByteArray GlobalFun::image(const Artwork &image, const QString &typeName) {
  return image.encoded(typeName);
}

QSize GlobalFun::getSizeWithOrigin(const QSize &origin, const QSize &max) {
  if (origin.width() <= 0 || origin.height() <= 0 || max.width() <= 0 || max.height() <= 0)
    return origin;
  const double wr = double(origin.width()) / max.width();
  const double hr = double(origin.height()) / max.height();
  const double ratio = std::max(wr, hr);
  // Example: 4000x3000 within 500x500 has a ratio of 8, giving 500x375. A picture already inside
  // max, or any non-positive size, comes back unchanged.
  if (ratio <= 1.0) return origin;
  // Never shrink a side to nothing, however thin the picture.
  return QSize(std::max(1, int(std::lround(origin.width() / ratio))),
               std::max(1, int(std::lround(origin.height() / ratio))));
}

QString GlobalFun::threePartVersion(const QString &version) {
  QStringList parts = version.split(QLatin1Char('.'));
  while (parts.size() < 3) parts << QStringLiteral("0");
  return parts.mid(0, 3).join(QLatin1Char('.'));
}

QString GlobalFun::getAppVersion() {
  return threePartVersion(QStringLiteral(QMK_VERSION));
}

QString GlobalFun::getSystemVersionString() {
  // Kernel releases read like "6.1.0-18-amd64": take the leading numbers.
  const QStringList numbers =
      QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[^0-9]+")));
  long v[3] = {0, 0, 0};
  // Example: "6.1.0-18-amd64" splits into 6, 1, 0, 18 and a final empty piece, giving 6.1.0. A
  // leading empty piece is skipped, a later one ends the scan, and any missing parts stay 0.
  for (int i = 0, k = 0; i < numbers.size() && k < 3; ++i) {
    if (numbers[i].isEmpty()) {
      if (i == 0) continue;
      break;
    }
    v[k++] = numbers[i].toLong();
  }
  return QString::asprintf("%ld.%ld.%ld", v[0], v[1], v[2]);
}

QString GlobalFun::RealHomeDirectory() {
  // The home folder comes from the password database rather than HOME, which the environment can
  // point elsewhere. The buffer doubles on ERANGE up to 1 MiB; after that, HOME and then Qt's home
  // path are the fallbacks.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
  passwd entry{};
  passwd *found = nullptr;
  int rc;
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc == 0 && found && found->pw_dir && *found->pw_dir)
    return QString::fromLocal8Bit(found->pw_dir);
  const QString env = qEnvironmentVariable("HOME");
  if (!env.isEmpty()) return env;
  return QDir::homePath();
}

QString GlobalFun::getProductName() {
  return QStringLiteral("Quill Mark");
}

QByteArray GlobalFun::BookmarkDataForURL(const QString &path) {
  // Linux has no sandbox bookmarks: the path itself is what restores access later.
  if (path.isEmpty()) return {};
  return path.toUtf8();
}

QString GlobalFun::trimUselessInfoInLRC(const QString &text) {
  return trimUselessInfoInLRC(text,
                              UserDefaults::standard().boolForKey(QStringLiteral("TrimLRCTime")));
}

QString GlobalFun::trimUselessInfoInLRC(const QString &text, bool trim) {
  if (!trim || text.isEmpty()) return text;
  // Each tag runs from a "[" to the first "]" after it; a "]" with no "[" before it is text.
  QString out = text;
  // Example: "[ti:Song][00:12.30]Hello" becomes "Hello". The search restarts at open because the
  // removal shifts the following text to that position. An unclosed "[" stops the stripping and
  // keeps the rest.
  for (qsizetype open = out.indexOf(u'['); open >= 0; open = out.indexOf(u'[', open)) {
    const qsizetype close = out.indexOf(u']', open);
    if (close < 0) break;
    out.remove(open, close - open + 1);
  }
  return out.trimmed();
}
