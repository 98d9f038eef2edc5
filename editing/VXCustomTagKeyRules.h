#pragma once

#include <QString>

class QMKAudioFile;

// Which custom tag keys a file can take. A key is refused when it is empty, when it names
// one of the standard fields in a tag the file is written with (Xiph and APE keys compare
// without regard to case, as TagLib stores them upper-cased), or when the tag cannot store
// it at all (TagLib would drop it at save or write a broken file).
class VXCustomTagKeyRules {
 public:
  enum class Verdict { Accepted, Empty, Conflict, Unstorable };
  struct Result {
    Verdict verdict = Verdict::Accepted;
    QString message;  // the alert text; empty when accepted
  };

  static Result check(const QMKAudioFile &file, const QString &key);
  // True when the file's custom tag keys ignore letter case (Xiph comments, APE items).
  static bool keysIgnoreCase(const QMKAudioFile &file);
  // The files whose custom tags can be web links (they are written with an ID3v2 tag).
  static bool isMP3File(const QMKAudioFile &file);
};
