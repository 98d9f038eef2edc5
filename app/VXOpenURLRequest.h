#pragma once

#include <QString>
#include <QVariantMap>

// Requests to open a path by address, "quillmark://open?path=/music/a.mp3": the desktop
// hands such an address to the editor (x-scheme-handler/quillmark).
namespace VXOpenURLRequest {
inline const QString Scheme = QStringLiteral("quillmark");
// The query of url as key -> value: pairs separated by "&" or ";", key and value by the
// first "=", percent escapes decoded as UTF-8 ("+" stays a plus). A key given twice keeps
// its last value. Empty for an address that is no URL or has no query.
QVariantMap queryDictionary(const QString &url);
// The "path" of a request; empty when absent or when url is not of the editor's scheme.
QString pathOf(const QString &url);
}  // namespace VXOpenURLRequest
