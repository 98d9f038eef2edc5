// libFuzzer target over the tag model's two ways into a file: the factory's read and a
// save. The first byte of an input picks the container (its extension), the rest is the
// file. Each run writes it to a temporary file, reads it as the library does, then sets a
// field and saves it through the safe save path. Crashes, sanitizer reports, hangs and
// runaway allocations are the findings; refusals are expected answers.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tagmodel/QMKAudioFileMgr.h"

namespace {

const char *const kExtensions[] = {"mp3", "m4a", "flac", "ogg", "ape", "aiff", "wav"};

QTemporaryDir *gDir = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication app(*argc, *argv);
  gDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qmk-fuzz-XXXXXX"));
  // Settings read by the writers stay out of the user's configuration.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(gDir->filePath(QStringLiteral("config"))));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const char *ext = kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)];
  const QString path = gDir->filePath(QStringLiteral("input.") + QLatin1String(ext));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
  }
  if (const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true)) {
    file->setTitle(QStringLiteral("Fuzzed title"));
    file->dicCustomTags().insert(QStringLiteral("FUZZ"), QStringLiteral("value"));
    file->setStatus(QMKAudioFile::Modified);
    QMKError error;
    file->saveNew(path, &error);
  }
  // Status announcements queue up for the main thread: let them go.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
