/*
 * Maps pattern items to token kinds by position: an item's index in texts() is its Kind value, so
 * keys() must stay in the enum's order from Filename (0) to DateModified (13). texts() is
 * localised on its first call and kept for the life of the process. The remaining helpers supply
 * the number and date styles the menus offer, format track and disc numbers, and build or rewrite
 * comma-joined patterns that getRenameTypeByStr can read back.
 */
#include "editing/engine/VXRenameTokens.h"

#include "platform/Localizer.h"

namespace VXRenameTokens {

const QStringList &keys() {
  static const QStringList list = {"token_Filename",    "token_Title",       "token_TrackNumber",
                                   "token_DiscNumber",  "token_Artist",      "token_Album",
                                   "token_AlbumArtist", "token_Year",        "token_Genre",
                                   "token_Publisher",   "token_Composer",    "token_Copyright",
                                   "token_DateCreated", "token_DateModified"};
  return list;
}

const QStringList &texts() {
  // Built once, on first use, from keys() through Localizer::tr.
  static const QStringList list = [] {
    QStringList out;
    for (const QString &key : keys()) out << Localizer::tr(key);
    return out;
  }();
  return list;
}

int getRenameTypeByStr(const QString &item) {
  const qsizetype i = texts().indexOf(item);
  // The index is returned as the Kind, because texts() is in enum order; an item not found gives
  // Literal (99).
  return i < 0 ? Literal : int(i);
}

bool isTagTokenField(const QString &item) {
  return getRenameTypeByStr(item) != Literal;
}

bool isNumberToken(const QString &item) {
  const int kind = getRenameTypeByStr(item);
  return kind == TrackNumber || kind == DiscNumber;
}

bool isDateToken(const QString &item) {
  const int kind = getRenameTypeByStr(item);
  return kind == DateCreated || kind == DateModified;
}

QString getTrackNumFmt(const QString &style) {
  if (style == u"0x") return QStringLiteral("%02d");
  if (style == u"00x") return QStringLiteral("%03d");
  return QStringLiteral("%d");
}

// Width 2 for "0x", 3 for "00x", otherwise no padding: 7 with "00x" gives "007". A wider number is
// not cut, so 1234 with "0x" stays "1234".
QString formatNumber(int number, const QString &style) {
  const int width = style == u"0x" ? 2 : style == u"00x" ? 3 : 0;
  return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

const QStringList &trackNumStyles() {
  static const QStringList list = {"x", "0x", "00x"};
  return list;
}

const QStringList &dateStyles() {
  static const QStringList list = {"yyyy-MM-dd",     "yyyy/MM/dd",       "yy-MM-dd",
                                   "yy/MM/dd",       "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm",
                                   "yy-MM-dd HH:mm", "yy/MM/dd HH:mm"};
  return list;
}

QString defaultPattern() {
  // Items are joined by "," so that splitting on "," yields track number, "_", disc number, "_",
  // file name.
  return QStringLiteral("%1,_,%2,_,%3")
      .arg(texts()[TrackNumber], texts()[DiscNumber], texts()[Filename]);
}

QString withKeysAsTexts(const QString &pattern) {
  // Literal items and items that are already texts pass through unchanged:
  // "token_Artist,-,token_Title" becomes the Artist text, "-", then the Title text.
  QStringList items = pattern.split(u',');
  for (QString &item : items) {
    const qsizetype i = keys().indexOf(item);
    if (i >= 0) item = texts()[i];
  }
  return items.join(u',');
}

}  // namespace VXRenameTokens
