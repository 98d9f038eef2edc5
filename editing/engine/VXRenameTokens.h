#pragma once

#include <QString>
#include <QStringList>

// The tokens of a rename pattern. A pattern is one string: its items joined by ",". An item
// equal to a token's text (the localised text of its key) is that token; any other item is
// literal text, so a comma can never be part of a literal.
namespace VXRenameTokens {

enum Kind {
  Filename = 0,
  Title = 1,
  TrackNumber = 2,
  DiscNumber = 3,
  Artist = 4,
  Album = 5,
  AlbumArtist = 6,
  Year = 7,
  Genre = 8,
  Publisher = 9,
  Composer = 10,
  Copyright = 11,
  DateCreated = 12,
  DateModified = 13,
  Literal = 99,
};

// The 14 keys ("token_Filename" ... "token_DateModified"), in kind order.
const QStringList &keys();
// Their texts as shown (a key without a translation shows as itself), in kind order.
const QStringList &texts();
// Kind of an item by exact, case-sensitive comparison with the texts; Literal otherwise.
int getRenameTypeByStr(const QString &item);
bool isTagTokenField(const QString &item);
bool isNumberToken(const QString &item);
bool isDateToken(const QString &item);

// "%d", "%02d" or "%03d" for the styles "x", "0x" and "00x" (anything else: "%d").
QString getTrackNumFmt(const QString &style);
QString formatNumber(int number, const QString &style);
// The number styles and date styles the token menus offer, in menu order.
const QStringList &trackNumStyles();
const QStringList &dateStyles();

// Track number, "_", disc number, "_", file name.
QString defaultPattern();
// The pattern with every item that is a token key ("token_Artist") written as the token's
// text, so scripts can name tokens whatever the language.
QString withKeysAsTexts(const QString &pattern);

}  // namespace VXRenameTokens
