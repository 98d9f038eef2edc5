#include "tagmodel/QMKMpegAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKMpegAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKAudioFile::dumpMediaAttribInfo(error); }

bool QMKMpegAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKMpegAudioFile::copy() const {
  return copyInto(std::make_shared<QMKMpegAudioFile>(CopyTag{}));
}
