/*
 * Copies the apply-to-all records gathered by the panes onto a list of audio files.
 * flushApplyAllAttrib collects records from every pane in order and spreads the first pane's
 * auto-numbering flag. It then passes the field records to applyItems and the custom pane's
 * records to applyCustomItems; both write each record into each file and mark every touched file
 * as changed. The helpers keep each file's own track number while adding the record's total, read
 * numbers as leading integers, and format them with the track-number setting.
 */
#include "editing/VXApplyAllHelper.h"

#include <QFileInfo>
#include <limits>

#include "editing/VXBaseTabItemViewCtl.h"
#include "editing/VXRatingScale.h"
#include "platform/Localizer.h"
#include "tagmodel/QMKMp3TagSettings.h"

bool VXApplyAllHelper::isAnyApplyallSelected(const QList<VXBaseTabItemViewCtl *> &panes) {
  // Null panes are skipped. Both field records and web-link custom records count.
  for (VXBaseTabItemViewCtl *pane : panes)
    if (pane && (!pane->getApplyAllItems().isEmpty() || !pane->getURLCusApplyAllItems().isEmpty()))
      return true;
  return false;
}

void VXApplyAllHelper::flushApplyAllAttrib(const QList<VXBaseTabItemViewCtl *> &panes,
                                           VXBaseTabItemViewCtl *customPane,
                                           const QList<QMKAudioFilePtr> &list) {
  VXApplyAllItems items;
  // Records are applied in this order, so when two panes hold the same key, the later pane's value
  // is written last and wins.
  for (VXBaseTabItemViewCtl *pane : panes)
    if (pane) items += pane->getApplyAllItems();

  const QMKAudioFilePtr editorFile =
      panes.isEmpty() || !panes.first() ? nullptr : panes.first()->audioFile();
  // The flag is copied even when there are no records, and it marks every file as changed.
  if (editorFile && editorFile->bTrackNumAuto()) {
    for (const QMKAudioFilePtr &file : list) {
      file->setBTrackNumAuto(true);
      file->setEncodingChanged(true);
    }
  }
  applyItems(items, list);
  if (customPane) {
    applyCustomItems(customPane->getApplyAllItems(), list, false);
    applyCustomItems(customPane->getURLCusApplyAllItems(), list, true);
  }
}

void VXApplyAllHelper::applyItems(const VXApplyAllItems &items,
                                  const QList<QMKAudioFilePtr> &list) {
  for (const VXApplyAllItem &item : items) {
    // text is null both when the record has no value, which means remove, and when its value is
    // not a string.
    const QString *text = item.string ? std::get_if<QString>(&*item.string) : nullptr;
    for (const QMKAudioFilePtr &file : list) {
      QMKFieldDictionary &dic = file->dicReadInfo();
      if (!item.string) {
        dic.remove(item.mapKey);
      } else if (item.mapKey == QMKField::Track) {
        // Example: a file at "3/10" with a record of "12" and a "%02d" format becomes "03/12". The
        // record sets only the total.
        file->setTrack(trackWithTotal(file->track(), text ? intValue(*text) : 0));
      } else if (item.inStars && text) {
        // A file already showing those stars keeps its own stored value.
        const int stars = intValue(*text);
        // A rating is rewritten only when the stars differ or nothing is stored, yet the file is
        // still marked changed below.
        if (VXRatingScale::starsForStoredValue(*file, dic.text(item.mapKey)) != stars ||
            dic.text(item.mapKey).isNull())
          dic.setText(item.mapKey, VXRatingScale::storedValueForStars(*file, stars));
      } else if (item.mapKey == QMKField::Title && item.useFilename) {
        file->setTitle(fileNameWithoutExtension(*file));
      } else if (text && text->isNull()) {
        // A null text would read as "remove"; the record asks for an empty value.
        dic.insert(item.mapKey, QMKFieldValue(QStringLiteral("")));
      } else {
        dic.insert(item.mapKey, *item.string);
      }
      file->setEncodingChanged(true);
    }
  }
}

void VXApplyAllHelper::applyCustomItems(const VXApplyAllItems &items,
                                        const QList<QMKAudioFilePtr> &list, bool urlTags) {
  for (const VXApplyAllItem &item : items) {
    if (item.mapKey.isNull()) continue;
    const QString *text = item.string ? std::get_if<QString>(&*item.string) : nullptr;
    for (const QMKAudioFilePtr &file : list) {
      QMKCustomTags &tags = urlTags ? file->dicURLCustomTags() : file->dicCustomTags();
      if (text)
        tags.insert(item.mapKey, text->isNull() ? QStringLiteral("") : *text);
      else
        tags.remove(item.mapKey);
      file->setEncodingChanged(true);
    }
  }
}

QString VXApplyAllHelper::trackWithTotal(const QString &ownTrack, int total) {
  const QStringList parts = ownTrack.split(QLatin1Char('/'));
  // Only "N" or "N/T" keep their number, so "1/2/3" counts as 0.
  const int number = parts.size() == 1 || parts.size() == 2 ? intValue(parts.first()) : 0;
  const QString formatted = formatNumber(number);
  if (total > 0) return Localizer::format(QStringLiteral("%@/%d"), formatted, total);
  return formatted;
}

QString VXApplyAllHelper::fileNameWithoutExtension(const QMKAudioFile &file) {
  const QString name = file.fileName();
  if (name.isEmpty()) return QStringLiteral("");
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot starts the name rather than an extension.
  return dot > 0 ? name.left(dot) : name;
}

int VXApplyAllHelper::intValue(const QString &text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
    negative = text.at(i++) == u'-';
  qint64 value = 0;
  // Reading stops at the first non-digit, and the value is capped at INT_MAX, so "99999999999"
  // gives 2147483647 and "-99999999999" gives -2147483647.
  for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
    value = value * 10 + (text.at(i).unicode() - u'0');
    if (value > std::numeric_limits<int>::max()) {
      value = std::numeric_limits<int>::max();
      break;
    }
  }
  return int(negative ? -value : value);
}

QString VXApplyAllHelper::formatNumber(int number) {
  // The format is read from the shared settings on every call, so a changed setting takes effect
  // at once.
  return Localizer::format(QMKMp3TagSettings::sharedSettings().getTrackNumFmt(), number);
}
