#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace qmktest {

// The audio of a file decoded by GStreamer to 16-bit little-endian PCM, for tests that
// must show a save left the sound untouched. nullopt with a reason in *whyNot when
// gst-launch-1.0 is missing or cannot decode the file.
std::optional<QByteArray> decodedAudio(const QString &path, QString *whyNot = nullptr);

// Empty when got holds exactly want; otherwise what differs, for a test message.
std::string pcmDifference(const std::optional<QByteArray> &got, const QByteArray &want);

}  // namespace qmktest
