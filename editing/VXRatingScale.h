#pragma once

#include <QString>

class QMKAudioFile;

// The rating pop-up offers stars (0 for none, 1 to 5); each format stores its own scale.
// Files written with an ID3v2 tag keep the rating in a POPM frame, 0 to 255, where the
// usual steps are 1, 64, 128, 196 and 255; the others store the star count itself.
class VXRatingScale {
 public:
  static constexpr int kMaxStars = 5;

  // True when the file's rating lives in a POPM frame (0 to 255).
  static bool usesPopularimeter(const QMKAudioFile &file);
  // The stars a stored value shows as: 0 (blank) for an absent, non-numeric or
  // out-of-range value.
  static int starsForStoredValue(const QMKAudioFile &file, const QString &stored);
  // The value to store for a number of stars (0 to 5) in the file's own scale.
  static QString storedValueForStars(const QMKAudioFile &file, int stars);
};
