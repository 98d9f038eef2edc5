/*
 * Splits a built stem into folder components and a final file name, each cleaned and held to a
 * byte limit measured on its FileNames::encode form. safeComponents runs cleanComponent on every
 * "/"-separated part, drops the empty ones, and passes each survivor through shortened. The last
 * part has the extension joined on before it is shortened. numbered uses the same cut-from-the-end
 * loop for "base(n).ext" names, where the counter and extension are never cut.
 */
#include "editing/engine/VXRenamePaths.h"

#include "platform/FileNames.h"

namespace VXRenamePaths {

namespace {

// Only a whole component equal to ".." or "." is replaced, so "a..b" stays as it is; the empty
// result for "." makes safeComponents drop it.
QString cleanComponent(QString part) {
  part.replace(QChar(u'\0'), u'_');
  if (part == u"..") return QStringLiteral("_");
  if (part == u".") return QString();
  return part;
}

QString joined(const QString &base, const QString &extension) {
  return extension.isEmpty() ? base : base + u'.' + extension;
}

}  // namespace

QString shortened(const QString &name, const QString &extension, int maxBytes) {
  if (FileNames::encode(name).size() <= maxBytes) return name;
  // The extension is kept only if ".ext" plus at least one base byte fits; with maxBytes 5 and
  // "mp3", 3 + 2 <= 5 holds, leaving one byte for the base.
  const bool keepsExtension = !extension.isEmpty() && name.endsWith(u'.' + extension) &&
                              FileNames::encode(extension).size() + 2 <= maxBytes;
  QString base = keepsExtension ? name.left(name.size() - extension.size() - 1) : name;
  const QString tail = keepsExtension ? u'.' + extension : QString();
  const qsizetype room = maxBytes - FileNames::encode(tail).size();
  // Each pass removes one UTF-16 unit and re-encodes; if the base empties first, the result is the
  // tail alone, such as ".mp3".
  while (!base.isEmpty() && FileNames::encode(base).size() > room) {
    base.chop(1);
    // Never leave half of a surrogate pair.
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  return base + tail;
}

// With n = 2 and "mp3" the tail "(2).mp3" takes 7 bytes, so the base is cut until it encodes into
// maxBytes - 7.
QString numbered(const QString &base, const QString &extension, int n, int maxBytes) {
  const QString counter = QStringLiteral("(%1)").arg(n);
  const QString tail = counter + (extension.isEmpty() ? QString() : u'.' + extension);
  const qsizetype room = maxBytes - FileNames::encode(tail).size();
  QString b = base;
  while (!b.isEmpty() && FileNames::encode(b).size() > room) {
    b.chop(1);
    if (!b.isEmpty() && b.back().isHighSurrogate()) b.chop(1);
  }
  return b + tail;
}

// Empty pieces from a leading "/" or "//" are dropped, so "/etc/passwd" yields "etc" and "passwd";
// an all-empty stem returns an empty list even when an extension is given.
QStringList safeComponents(const QString &stem, const QString &extension, int maxBytes) {
  QStringList parts;
  for (const QString &raw : stem.split(u'/')) {
    const QString part = cleanComponent(raw);
    if (!part.isEmpty()) parts << part;
  }
  if (parts.isEmpty()) return {};
  // Folder components are shortened with no extension to keep.
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) parts[i] = shortened(parts[i], {}, maxBytes);
  parts.last() = shortened(joined(parts.last(), extension), extension, maxBytes);
  return parts;
}

}  // namespace VXRenamePaths
