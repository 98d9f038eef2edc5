#include "tagmodel/QMKAPEAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKAPEAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKAudioFile::dumpMediaAttribInfo(error); }

bool QMKAPEAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKAPEAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAPEAudioFile>(CopyTag{}));
}
