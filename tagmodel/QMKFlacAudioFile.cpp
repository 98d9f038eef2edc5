#include "tagmodel/QMKFlacAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKFlacAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKXiphCommentFile::dumpMediaAttribInfo(error); }

bool QMKFlacAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKXiphCommentFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKFlacAudioFile::copy() const {
  return copyInto(std::make_shared<QMKFlacAudioFile>(CopyTag{}));
}
