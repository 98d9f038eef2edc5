#include "tagmodel/QMKWAVAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKWAVAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKAudioFile::dumpMediaAttribInfo(error); }

bool QMKWAVAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKWAVAudioFile::copy() const {
  return copyInto(std::make_shared<QMKWAVAudioFile>(CopyTag{}));
}
