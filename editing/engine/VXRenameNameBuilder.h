#pragma once

#include <QString>

class QMKAudioFile;

// Builds a file's new name from a rename pattern (see VXRenameTokens) and its values. Pure
// logic over the object and the file's dates on disk: nothing is changed, values shown
// through the legacy encoding are converted on the way out, not in the object.
namespace VXRenameNameBuilder {

// The name without extension; "/" in it (from a value or a literal) stays.
QString buildStem(const QString &pattern, const QMKAudioFile &file, const QString &trackNumFmt);
// The stem plus "." and the file's extension; an empty stem stays empty.
QString getDestNameWithTokenString(const QString &pattern, const QMKAudioFile &file,
                                   const QString &trackNumFmt);
// The extension of a file name ("mp3"); a leading dot starts a name, not an extension.
QString extensionOf(const QString &fileName);
QString baseNameOf(const QString &fileName);

}  // namespace VXRenameNameBuilder
