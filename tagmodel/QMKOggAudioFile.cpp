#include "tagmodel/QMKOggAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKOggAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKXiphCommentFile::dumpMediaAttribInfo(error); }

bool QMKOggAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKXiphCommentFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKOggAudioFile::copy() const {
  return copyInto(std::make_shared<QMKOggAudioFile>(CopyTag{}));
}
