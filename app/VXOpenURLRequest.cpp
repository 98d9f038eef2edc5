/*
 * Turns an address's query into a key-to-value map and extracts the "path" entry of editor-scheme
 * addresses. The query is read strictly and still percent-encoded, and each key and value is
 * decoded separately. As a result, an escaped "&" or "=" inside a value does not split it.
 */
#include "app/VXOpenURLRequest.h"

#include <QRegularExpression>
#include <QUrl>

#include "platform/FileNames.h"

namespace VXOpenURLRequest {

namespace {
// UTF-8; a path's bytes that are not UTF-8 are kept as the file-name helpers keep them.
QString decoded(const QString &encoded) {
  // The fully encoded query is plain ASCII, so toLatin1 loses nothing before the escapes are
  // decoded.
  return FileNames::decode(QByteArray::fromPercentEncoding(encoded.toLatin1()));
}
}  // namespace

QVariantMap queryDictionary(const QString &url) {
  const QUrl parsed(url, QUrl::StrictMode);
  if (!parsed.isValid() || !parsed.hasQuery()) return {};
  QVariantMap out;
  static const QRegularExpression separators(QStringLiteral("[&;]"));
  const QString query = parsed.query(QUrl::FullyEncoded);
  for (const QString &pair : query.split(separators, Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString key = decoded(pair.left(eq < 0 ? pair.size() : eq));
    const QString value = eq < 0 ? QString() : decoded(pair.mid(eq + 1));
    // insert overwrites, so "a=1&a=2" keeps 2. "a" alone gives an empty value, and "=x" is dropped
    // for its empty key.
    if (!key.isEmpty()) out.insert(key, value);
  }
  return out;
}

QString pathOf(const QString &url) {
  if (QUrl(url).scheme().compare(Scheme, Qt::CaseInsensitive) != 0) return {};
  return queryDictionary(url).value(QStringLiteral("path")).toString();
}

}  // namespace VXOpenURLRequest
