/*
 * Builds the recording search query from the three terms, quoting each one.
 */
#include "online/VXMBQuery.h"

namespace VXMBQuery {

QString quoted(const QString &term) {
  QString out;
  out.reserve(term.size() + 2);
  out += u'"';
  for (const QChar c : term) {
    // A backslash goes before each quotation mark or backslash, so a"b becomes "a\"b".
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  out += u'"';
  return out;
}

QString build(const QString &title, const QString &artist, const QString &album) {
  QString query;
  if (!title.isEmpty()) query += quoted(title);
  if (!artist.isEmpty()) {
    // With no title the query starts with a space. For example, an artist alone gives `
    // artist:"X"`.
    if (!query.isEmpty()) query += QStringLiteral(" AND");
    query += QStringLiteral(" artist:") + quoted(artist);
  }
  if (!album.isEmpty()) {
    if (!query.isEmpty()) query += QStringLiteral(" AND");
    query += QStringLiteral(" release:") + quoted(album);
  }
  return query;
}

}  // namespace VXMBQuery
