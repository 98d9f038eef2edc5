#include "tagmodel/QMKM4AAudioFile.h"

// Placeholder until this format's reader and writer land.
void QMKM4AAudioFile::dumpMediaAttribInfo(QMKError *error) { QMKAudioFile::dumpMediaAttribInfo(error); }

bool QMKM4AAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKM4AAudioFile::copy() const {
  return copyInto(std::make_shared<QMKM4AAudioFile>(CopyTag{}));
}
