/*
 * Sets up the additional tag pane from two fixed tables: the display rows and the order in which
 * records are kept. Each row holds a field key, its label, its editor kind and a flag. After the
 * base pane is built, the mood and media-kind combos are filled from the custom-list manager, and
 * an observer refills the matching combo whenever a custom list changes. The editing fields are
 * cleared last.
 */
#include "editing/VXAdditinalTagsViewCtl.h"

#include "platform/NotificationCenter.h"
#include "prefs/VXItemsListCustomMgr.h"

namespace {

using Kind = VXTagFieldsPane::Kind;

// Rows are displayed in this order. The table is built once and returned by reference, so every
// pane shares one copy.
const QList<VXTagFieldsPane::Row> &rows() {
  static const QList<VXTagFieldsPane::Row> r{
      {QStringLiteral("OriginArtist"), "Original Artist", Kind::Text, true},
      {QStringLiteral("Conductor"), "Conductor", Kind::Text, true},
      {QStringLiteral("Lyricist"), "Lyricist", Kind::Text, true},
      {QStringLiteral("OriginLyricist"), "Original Lyricist", Kind::Text, true},
      {QStringLiteral("MIXER"), "Mixer", Kind::Text, true},
      {QStringLiteral("Remixer"), "Remixed By", Kind::Text, true},
      {QStringLiteral("OriginAlbum"), "Original Album", Kind::Text, true},
      {QStringLiteral("EncodedBy"), "Encoded By", Kind::Text, true},
      {QStringLiteral("RadioStationName"), "Radio Station", Kind::Text, true},
      {QStringLiteral("Mood"), "Mood", Kind::Combo, true},
      {QStringLiteral("PartOfCompilation"), "Compilation", Kind::Check, false},
      {QStringLiteral("ISRC"), "ISRC", Kind::Text, false},
      {QStringLiteral("Catalog"), "Catalog #", Kind::Text, false},
      {QStringLiteral("InitialKey"), "Initial Key", Kind::Text, false},
      {QStringLiteral("URL"), "URL", Kind::Text, false},
      {QStringLiteral("MediaType"), "Media Kind", Kind::Combo, true},
      {QStringLiteral("Description"), "Description", Kind::MultiLine, true},
      {QStringLiteral("Rating"), "Rating", Kind::Rating, false},
      {QStringLiteral("ARRANGER"), "Arranger", Kind::Text, true},
      {QStringLiteral("ENGINEER"), "Engineer", Kind::Text, true},
      {QStringLiteral("PRODUCER"), "Producer", Kind::Text, true},
      {QStringLiteral("DJMIXER"), "DJ Mixer", Kind::Text, true},
  };
  return r;
}

// Encoded by and mood apply to all files too; their records come last.
const QStringList &recordOrder() {
  // Holds the same 22 keys as rows(), each exactly once, but in record order rather than display
  // order.
  static const QStringList keys{
      QStringLiteral("OriginArtist"), QStringLiteral("Conductor"),
      QStringLiteral("Lyricist"),     QStringLiteral("OriginLyricist"),
      QStringLiteral("MIXER"),        QStringLiteral("Remixer"),
      QStringLiteral("OriginAlbum"),  QStringLiteral("RadioStationName"),
      QStringLiteral("ISRC"),         QStringLiteral("Catalog"),
      QStringLiteral("InitialKey"),   QStringLiteral("PartOfCompilation"),
      QStringLiteral("URL"),          QStringLiteral("MediaType"),
      QStringLiteral("Description"),  QStringLiteral("Rating"),
      QStringLiteral("ARRANGER"),     QStringLiteral("ENGINEER"),
      QStringLiteral("PRODUCER"),     QStringLiteral("DJMIXER"),
      QStringLiteral("EncodedBy"),    QStringLiteral("Mood"),
  };
  return keys;
}

}  // namespace

VXAdditinalTagsViewCtl::VXAdditinalTagsViewCtl(QWidget *parent)
    : VXTagFieldsPane(rows(), recordOrder(), 2, parent) {
  fillComboList(QStringLiteral("Mood"), VXItemsListCustomMgr::sharedMgr().aryMood());
  fillComboList(QStringLiteral("MediaType"), VXItemsListCustomMgr::sharedMgr().aryMediaKind());
  // The observer is registered for this pane and passes on only the notification's user info;
  // listItemsChanged then picks which combo to refill.
  NotificationCenter::defaultCenter().addObserver(
      this, VXCustomListItemsChangedNotification,
      [this](const QString &, void *, const QVariantMap &userInfo) { listItemsChanged(userInfo); });
  clearEdittingFields();
}

// The user info names the changed list: "mood" refills Mood, "mediakind" refills MediaType, and
// any other name changes nothing.
void VXAdditinalTagsViewCtl::listItemsChanged(const QVariantMap &userInfo) {
  const QString list = userInfo.value(VXCustomListNotiUInfoKey).toString();
  if (list == QLatin1String("mood"))
    fillComboList(QStringLiteral("Mood"), VXItemsListCustomMgr::sharedMgr().aryMood());
  else if (list == QLatin1String("mediakind"))
    fillComboList(QStringLiteral("MediaType"), VXItemsListCustomMgr::sharedMgr().aryMediaKind());
}
