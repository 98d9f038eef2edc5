#include "tagmodel/QMKXiphCommentFile.h"

// Placeholder until this format's reader and writer land.
void QMKXiphCommentFile::dumpMediaAttribInfo(QMKError *error) { QMKAudioFile::dumpMediaAttribInfo(error); }

bool QMKXiphCommentFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKXiphCommentFile::copy() const {
  return copyInto(std::make_shared<QMKXiphCommentFile>(CopyTag{}));
}
