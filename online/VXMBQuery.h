#pragma once

#include <QString>

// The recording search query from the window's three search terms, in the service's
// query syntax: the quoted title, then " AND artist:" and " AND release:" with their
// quoted terms, each part only when its term is not empty. A double quotation mark or
// backslash inside a term is escaped, so `12" Mix` searches for exactly that.
namespace VXMBQuery {
QString build(const QString &title, const QString &artist, const QString &album);
QString quoted(const QString &term);
}  // namespace VXMBQuery
