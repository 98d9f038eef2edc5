#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace qmktest {

// Absolute path of a committed fixture, e.g. fixture("mp3/id3v24.mp3").
QString fixture(const QString &relativePath);

// A private copy of a fixture inside dir (tests never write to the committed files).
QString copyFixture(const QString &relativePath, const QTemporaryDir &dir,
                    const QString &newName = {});

// Runs the main event loop until pred() holds or timeoutMs passes; returns pred().
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// Lets queued main-thread work run (posted notifications, MainThread::post).
void drainEvents();

// A JPEG of side x side random pixels: it barely compresses, so its size is known roughly
// from side and quality (1000 px at 50: about 1 MB). The same seed gives the same bytes.
QByteArray noisyJpeg(int side, quint32 seed, int quality);

// The temporary XDG_CONFIG_HOME of the running test.
QString configHome();

}  // namespace qmktest
