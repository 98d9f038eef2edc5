/*
 * Sets up the advanced tag pane from two fixed tables. One holds the display rows for podcast,
 * sort-order and web-link fields; the other gives the order of the pane's records, with the sort
 * fields moved to the end. This pane fills no combo lists, so after the base pane is built only
 * the editing fields are cleared.
 */
#include "editing/VXAdvancedTagsViewCtl.h"

namespace {

using Kind = VXTagFieldsPane::Kind;

const QList<VXTagFieldsPane::Row> &rows() {
  // Keys such as "PodcastCategoy" and "PodCastURL" are spelled exactly the same way in both
  // tables.
  static const QList<VXTagFieldsPane::Row> r{
      {QStringLiteral("Podcast"), "Podcast", Kind::Check, false},
      {QStringLiteral("PodcastCategoy"), "Podcast Category", Kind::Text, true},
      {QStringLiteral("PodcastDescription"), "Podcast Description", Kind::Text, true},
      {QStringLiteral("PodcastID"), "Podcast ID", Kind::Text, true},
      {QStringLiteral("PodCastURL"), "Podcast URL", Kind::Text, true},
      {QStringLiteral("SortTitle"), "Sort Title", Kind::Text, true},
      {QStringLiteral("SortArtist"), "Sort Artist", Kind::Text, true},
      {QStringLiteral("SortAlbum"), "Sort Album", Kind::Text, true},
      {QStringLiteral("SortAlbumArtist"), "Sort Album Artist", Kind::Text, true},
      {QStringLiteral("SortComposer"), "Sort Composer", Kind::Text, true},
      {QStringLiteral("FileInfoURL"), "File Info URL", Kind::Text, false},
      {QStringLiteral("AudioSrcURL"), "Audio Source URL", Kind::Text, false},
      {QStringLiteral("ArtistURL"), "Artist URL", Kind::Text, false},
      {QStringLiteral("RadioStationURL"), "Radio Station URL", Kind::Text, false},
      {QStringLiteral("BuyCDURL"), "Buy CD URL", Kind::Text, false},
  };
  return r;
}

// The sort fields apply to all files too; their records come last.
const QStringList &recordOrder() {
  // Holds the same 15 keys as rows(), each once. Here the sort keys follow the links, and
  // SortArtist comes after SortAlbumArtist instead of following display order.
  static const QStringList keys{
      QStringLiteral("Podcast"),
      QStringLiteral("PodcastCategoy"),
      QStringLiteral("PodcastDescription"),
      QStringLiteral("PodcastID"),
      QStringLiteral("PodCastURL"),
      QStringLiteral("FileInfoURL"),
      QStringLiteral("AudioSrcURL"),
      QStringLiteral("ArtistURL"),
      QStringLiteral("RadioStationURL"),
      QStringLiteral("BuyCDURL"),
      QStringLiteral("SortTitle"),
      QStringLiteral("SortAlbum"),
      QStringLiteral("SortAlbumArtist"),
      QStringLiteral("SortArtist"),
      QStringLiteral("SortComposer"),
  };
  return keys;
}

}  // namespace

VXAdvancedTagsViewCtl::VXAdvancedTagsViewCtl(QWidget *parent)
    : VXTagFieldsPane(rows(), recordOrder(), 1, parent) {
  clearEdittingFields();
}
