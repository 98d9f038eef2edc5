#include "editing/VXRatingScale.h"

#include "tagmodel/QMKAudioFile.h"

namespace {

// A whole number, perhaps surrounded by white space; anything else is no rating.
bool readNumber(const QString &text, int *out) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (ok) *out = n;
  return ok;
}

}  // namespace

bool VXRatingScale::usesPopularimeter(const QMKAudioFile &file) {
  // FLAC files are written with an ID3v2 tag beside their comments, carrying the same value.
  switch (file.eumFileType()) {
    case QMKAudioFile::MPEG:
    case QMKAudioFile::WAV:
    case QMKAudioFile::AIFF:
    case QMKAudioFile::FLAC:
      return true;
    default:
      return false;
  }
}

int VXRatingScale::starsForStoredValue(const QMKAudioFile &file, const QString &stored) {
  int n = 0;
  if (stored.isEmpty() || !readNumber(stored, &n)) return 0;
  if (!usesPopularimeter(file)) return n >= 0 && n <= kMaxStars ? n : 0;
  // POPM bands around the usual steps, so every step reads back as its own star.
  if (n <= 0 || n > 255) return 0;
  if (n < 32) return 1;
  if (n < 96) return 2;
  if (n < 160) return 3;
  if (n < 224) return 4;
  return 5;
}

QString VXRatingScale::storedValueForStars(const QMKAudioFile &file, int stars) {
  stars = qBound(0, stars, int(kMaxStars));
  if (!usesPopularimeter(file)) return QString::number(stars);
  static const int steps[] = {0, 1, 64, 128, 196, 255};
  return QString::number(steps[stars]);
}
