#include "tagmodel/QMKAIFFAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKAIFFAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKAudioFile::dumpMediaAttribInfo(error); }

bool QMKAIFFAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKAIFFAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAIFFAudioFile>(CopyTag{}));
}
