/*
 * Replaces text in tag values, either literally through QString or by matching an ICU regular
 * expression compiled once in the constructor and kept in a Compiled holder. replaced does the
 * work on one string. The applyFindReplaceToDic overloads run it over every text value of a field
 * map or a custom-tag map and write back only what changed. applyFindReplaceToFile picks the maps
 * from the group bits of the options and marks the file modified. groups maps each chooser bit to
 * its title and field keys and serves both the scope lookup and the title helpers, while
 * firstMatchStringWithSrc is a separate one-shot lookup that compiles its own pattern.
 */
#include "editing/engine/VXFindReplace.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

#include "editing/VXEditingLog.h"

namespace {

// Both QString and icu::UnicodeString hold UTF-16 code units, so the text passes unit for unit and
// the offsets ICU finds index the QString directly.
icu::UnicodeString toIcu(const QString &s) {
  return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s) {
  return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

std::unique_ptr<icu::RegexPattern> compile(const QString &expression, bool caseInsensitive,
                                           QString *error) {
  UParseError parseError{};
  UErrorCode status = U_ZERO_ERROR;
  // DOTALL lets "." match line breaks and MULTILINE lets "^" and "$" match at each line, so
  // multi-line values such as lyrics are matched line by line.
  uint32_t flags = UREGEX_DOTALL | UREGEX_MULTILINE;
  if (caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(toIcu(expression), flags, parseError, status));
  // On failure the pattern is dropped, the ICU error name and the parse offset go to error when it
  // is given, and the caller gets a null pointer.
  if (U_FAILURE(status)) {
    if (error)
      *error = QStringLiteral("invalid regular expression (%1 at offset %2)")
                   .arg(QString::fromLatin1(u_errorName(status)))
                   .arg(parseError.offset);
    return nullptr;
  }
  return pattern;
}

}  // namespace

struct VXFindReplace::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
  std::unique_ptr<icu::RegexMatcher> matcher;
  // The matcher keeps a reference to its input rather than a copy, so the text must live as long
  // as the matcher; keeping it here beside the matcher ensures that.
  icu::UnicodeString input;  // the matcher refers to it
};

const QList<VXFindReplace::Group> &VXFindReplace::groups() {
  static const QList<Group> list = {
      {0, "Title,", {"Title"}},
      {1, "Artist,", {"Artist"}},
      {2, "AlbumArtist,", {"AlbumArtist"}},
      {3, "Album,", {"Album"}},
      {4, "Genre,", {"Genre"}},
      {5, "Publisher,", {"Publisher"}},
      {6, "Composer,", {"Composer"}},
      {7, "Grouping,", {"Grouping"}},
      {8, "Copyright,", {"Copyright"}},
      {9, "Comments,", {"Comment"}},
      {10, "Lyric,", {"LRC"}},
      // The text fields of the additional tags pane.
      {11,
       "AdditionalTags,",
       {"EncodedBy",      "Mood",     "OriginArtist", "Conductor",   "Lyricist",
        "OriginLyricist", "MIXER",    "Remixer",      "OriginAlbum", "RadioStationName",
        "ISRC",           "Catalog",  "InitialKey",   "URL",         "Description",
        "ARRANGER",       "ENGINEER", "PRODUCER",     "DJMIXER",     "MediaType"}},
      // The text fields of the advanced tags pane.
      {12,
       "MoreAdditionalTags,",
       {"PodcastCategoy", "PodcastDescription", "PodcastID", "PodCastURL", "FileInfoURL",
        "AudioSrcURL", "ArtistURL", "RadioStationURL", "BuyCDURL", "SortTitle", "SortAlbum",
        "SortAlbumArtist", "SortArtist", "SortComposer"}},
      {kCustomTagsBit, "CustomTags,", {}},
  };
  return list;
}

// Walks the groups in list order, which is bit order, so value 0b1001 (bits 0 and 3) gives
// "Title,Album,"; bits that no group has are ignored.
QString VXFindReplace::getTitleWithTagsValue(quint32 value) {
  QString title;
  for (const Group &g : groups())
    if (value & (1u << g.bit)) title += g.title;
  return title;
}

int VXFindReplace::bitOfGroupName(const QString &name) {
  for (const Group &g : groups())
    if (g.title.chopped(1) == name) return g.bit;
  return -1;
}

VXFindReplace::VXFindReplace(const Options &options) : options_(options) {
  // Only regex mode with a search text compiles; a failure leaves compiled_ null and the reason in
  // compileError_, which isValid reports.
  if (options_.regex && !options_.find.isEmpty()) {
    auto pattern = compile(options_.find, options_.caseInsensitive, &compileError_);
    if (pattern) {
      compiled_ = new Compiled;
      compiled_->pattern = std::move(pattern);
      UErrorCode status = U_ZERO_ERROR;
      // ICU returns a new matcher that this object owns; if creating it fails the pattern is freed
      // too, so compiled_ is either complete or null.
      compiled_->matcher.reset(compiled_->pattern->matcher(status));
      if (U_FAILURE(status)) {
        compileError_ = QString::fromLatin1(u_errorName(status));
        delete compiled_;
        compiled_ = nullptr;
      }
    }
  }
}

VXFindReplace::~VXFindReplace() {
  delete compiled_;
}

bool VXFindReplace::isValid(QString *problem) const {
  QString why;
  if (options_.find.isEmpty())
    why = QStringLiteral("the search text is empty");
  else if (options_.regex && !compiled_)
    why = compileError_;
  if (problem) *problem = why;
  return why.isEmpty();
}

QString VXFindReplace::replaced(const QString &text) const {
  // An empty search text or an empty value returns the value untouched in both modes.
  if (options_.find.isEmpty() || text.isEmpty()) return text;
  if (!options_.regex) {
    const Qt::CaseSensitivity cs =
        options_.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The contains check avoids copying the string when there is nothing to replace.
    if (!text.contains(options_.find, cs)) return text;
    QString out = text;
    return out.replace(options_.find, options_.replace, cs);
  }
  if (!compiled_) return text;  // an invalid expression matches nothing
  // Though replaced is const, it overwrites the shared input and resets the matcher through
  // compiled_, so each call replaces the state the previous call left.
  compiled_->input = toIcu(text);
  UErrorCode status = U_ZERO_ERROR;
  compiled_->matcher->reset(compiled_->input);
  QString out;
  int32_t last = 0;
  bool any = false;
  while (compiled_->matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = compiled_->matcher->start(status);
    const int32_t end = compiled_->matcher->end(status);
    // A match of no characters is skipped, so an expression like "x*" inserts nothing between
    // characters.
    if (U_FAILURE(status) || end == start) continue;
    if (!any) out.reserve(text.size());
    // The text between the previous match end and this match start is copied unchanged; for
    // "a1b22" with "\d+" and "#" the matches are 1..2 and 3..5, giving "a#b#".
    out += QStringView(text).mid(last, start - last);
    out += options_.replace;
    last = end;
    any = true;
  }
  // With no usable match the original string is returned rather than the empty builder.
  if (!any) return text;
  out += QStringView(text).mid(last);
  return out;
}

QMap<QString, QString> VXFindReplace::applyFindReplaceToDic(QMKFieldDictionary &dic,
                                                            const QStringList *keys) const {
  QMap<QString, QString> changed;
  // Read through a const view: asking for mutable access would mark every value changed.
  const QMKFieldDictionary &view = dic;
  for (auto it = view.cbegin(); it != view.cend(); ++it) {
    // Only QString alternatives count, so pictures and other variant types yield null from get_if
    // and are skipped, as are keys outside the given list.
    const QString *value = std::get_if<QString>(&it.value());
    if (!value || (keys && !keys->contains(it.key()))) continue;
    const QString result = replaced(*value);
    if (result != *value) changed.insert(it.key(), result);
  }
  // The writes happen after the read loop, and only for keys whose value changed.
  for (auto it = changed.cbegin(); it != changed.cend(); ++it) dic.setText(it.key(), it.value());
  return changed;
}

QMap<QString, QString> VXFindReplace::applyFindReplaceToDic(QMKCustomTags &dic) const {
  QMap<QString, QString> changed;
  // Custom-tag values are plain strings, so they are rewritten in place while iterating.
  for (auto it = dic.begin(); it != dic.end(); ++it) {
    const QString result = replaced(it.value());
    if (result == it.value()) continue;
    it.value() = result;
    changed.insert(it.key(), result);
  }
  return changed;
}

QMap<QString, QString> VXFindReplace::applyFindReplaceToFile(QMKAudioFile &file) const {
  QMap<QString, QString> changed;
  if (options_.find.isEmpty()) return changed;
  // AllTags ignores the bit set and covers every field and both custom maps; otherwise the field
  // keys of each set bit are gathered, so bits 0 and 13 give keys {"Title"} with custom tags on.
  const bool all = options_.whereType == AllTags;
  QStringList keys;
  if (!all)
    for (const Group &g : groups())
      if (options_.specifyTagsValue & (1u << g.bit)) keys << g.fieldKeys;
  const bool customs = all || (options_.specifyTagsValue & (1u << kCustomTagsBit));

  // With only the custom bit set, keys is empty and the field pass is skipped, since scanning with
  // an empty list could change nothing.
  if (all || !keys.isEmpty()) {
    const QMap<QString, QString> fields =
        applyFindReplaceToDic(file.dicReadInfo(), all ? nullptr : &keys);
    changed.insert(fields);
  }
  bool customChanged = false;
  if (customs) {
    const QMap<QString, QString> custom = applyFindReplaceToDic(file.dicCustomTags());
    for (auto it = custom.cbegin(); it != custom.cend(); ++it)
      changed.insert(QStringLiteral("custom:") + it.key(), it.value());
    const QMap<QString, QString> urls = applyFindReplaceToDic(file.dicURLCustomTags());
    for (auto it = urls.cbegin(); it != urls.cend(); ++it)
      changed.insert(QStringLiteral("url:") + it.key(), it.value());
    customChanged = !custom.isEmpty() || !urls.isEmpty();
  }
  // Status is set only when some map changed, so a run with no match leaves the file's status as
  // it was.
  if (!changed.isEmpty() || customChanged) file.setStatus(QMKAudioFile::Modified);
  return changed;
}

QString VXFindReplace::firstMatchStringWithSrc(const QString &text, const QString &expression,
                                               bool caseInsensitive, QString *error) {
  // Each call compiles its own pattern and needs no VXFindReplace object; error is written only
  // when compilation fails.
  if (expression.isEmpty() || text.isEmpty()) return QString("");
  auto pattern = compile(expression, caseInsensitive, error);
  if (!pattern) return QString("");
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString input = toIcu(text);
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher->find(status)) return QString("");
  // group without an index returns the whole match (group 0), not a capture group.
  const QString match = fromIcu(matcher->group(status));
  qCDebug(lcEditing).noquote() << QStringLiteral("strPeered: %1").arg(match);
  return match;
}
