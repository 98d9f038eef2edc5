/*
 * Fills a pane of selectable labels and a square picture with facts about the audio file that the
 * base tab item holds. The constructor builds the widgets once. refreshViewCtl then redraws every
 * label from audioFile() and from the file on disk, and flushWithAudioItem hands a new file to the
 * base before redrawing. The picture arrives later through VXArtworkThumbnails, tagged with the
 * ticket taken at the start of each refresh.
 */
#include "library/VXSummaryViewController.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "compnents/Shared/GlobalFun.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"

namespace {

// A null string comes back as an empty one, and any other string passes unchanged.
QString nonNull(const QString &text) {
  return text.isNull() ? QStringLiteral("") : text;
}

// Empty tag text is shown as "" without conversion; anything else goes through
// QMKAudioFile::convertStringToGEncoding first.
QString shown(const QString &text) {
  return text.isEmpty() ? QStringLiteral("") : QMKAudioFile::convertStringToGEncoding(text);
}

// An invalid date, which QFileInfo::birthTime gives where the platform records none, becomes ""; a
// valid one is shown as year-month-day hour:minute.
QString dateText(const QDateTime &date) {
  return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("");
}

}  // namespace

// buildUi must run first, because refreshViewCtl writes into the labels it creates.
VXSummaryViewController::VXSummaryViewController(QWidget *parent) : VXBaseTabItemViewCtl(parent) {
  buildUi();
  refreshViewCtl();
}

void VXSummaryViewController::buildUi() {
  // Every fact label is created alike: parented to the pane and selectable with the mouse, so its
  // value can be copied.
  auto label = [this] {
    auto *l = new QLabel(this);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  lblSummary_ = label();
  QFont bold = lblSummary_->font();
  bold.setBold(true);
  lblSummary_->setFont(bold);
  lblSummary_->setWordWrap(true);
  lblTagVer_ = label();
  lblKind_ = label();
  lblSize_ = label();
  lblBitrate_ = label();
  lblSamplerate_ = label();
  lblDateCreated_ = label();
  lblDateModifield_ = label();
  lblChannels_ = label();
  lblFilePath_ = label();
  lblFilePath_->setWordWrap(true);
  // The fixed kPictureSide square keeps the layout from shifting when a picture arrives or is
  // cleared.
  imgView_ = new QLabel(this);
  imgView_->setFixedSize(kPictureSide, kPictureSide);
  imgView_->setAlignment(Qt::AlignCenter);
  imgView_->setFrameShape(QFrame::StyledPanel);

  auto *facts = new QFormLayout;
  facts->addRow(Localizer::tr(QStringLiteral("Kind:")), lblKind_);
  facts->addRow(Localizer::tr(QStringLiteral("Size:")), lblSize_);
  facts->addRow(Localizer::tr(QStringLiteral("Tags:")), lblTagVer_);
  facts->addRow(Localizer::tr(QStringLiteral("Bit rate:")), lblBitrate_);
  facts->addRow(Localizer::tr(QStringLiteral("Sample rate:")), lblSamplerate_);
  facts->addRow(Localizer::tr(QStringLiteral("Channels:")), lblChannels_);
  facts->addRow(Localizer::tr(QStringLiteral("Created:")), lblDateCreated_);
  facts->addRow(Localizer::tr(QStringLiteral("Modified:")), lblDateModifield_);
  auto *reveal = new QPushButton(Localizer::tr(QStringLiteral("Show in File Manager")), this);
  connect(reveal, &QPushButton::clicked, this, &VXSummaryViewController::revealFinderDown);

  // Picture and summary share the top row, and the summary takes all spare width (stretch 1). The
  // final stretch keeps the content pinned to the top when the pane is taller than it.
  auto *top = new QHBoxLayout;
  top->addWidget(imgView_);
  top->addWidget(lblSummary_, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(facts);
  layout->addWidget(lblFilePath_);
  layout->addWidget(reveal, 0, Qt::AlignRight);
  layout->addStretch(1);
}

// Each set bit of tagType() adds one name, in a fixed order, joined by commas without spaces. Bits
// 1|2|4 with ID3v2 major 3 and revision 0 give "ID3V1,ID3V2.3.0,APE"; no set bits give "". Bits
// above 16 are ignored.
QString VXSummaryViewController::getTagTypeAndVersion(const QMKAudioFile &file) {
  const qint64 bits = file.tagType();
  QStringList parts;
  if (bits & 1) parts << QStringLiteral("ID3V1");
  if (bits & 2)
    parts << QStringLiteral("ID3V2.%1.%2")
                 .arg(file.id3v2MajorVersion())
                 .arg(file.id3v2RevisionVersion());
  if (bits & 4) parts << QStringLiteral("APE");
  if (bits & 8) parts << QStringLiteral("MP4");
  if (bits & 16) parts << QStringLiteral("XIPH");
  return parts.join(u',');
}

// Uses decimal megabytes (1000 × 1000): 5,242,880 bytes is 5.24288, shown with two decimals as
// "5.24 MB".
QString VXSummaryViewController::sizeText(qint64 bytes) {
  return Localizer::format(QStringLiteral("%.2f MB"), double(bytes) / 1000.0 / 1000.0);
}

void VXSummaryViewController::flushWithAudioItem(const QMKAudioFilePtr &file) {
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  refreshViewCtl();
}

// The new ticket is taken before anything else. A picture still on its way for the previous file
// is then dropped, even when this refresh ends early with no file or no artwork.
void VXSummaryViewController::refreshViewCtl() {
  const QMKAudioFilePtr file = audioFile();
  pictureTicket_ = VXArtworkThumbnails::newTicket();
  imgView_->clear();
  if (!file) {
    for (QLabel *l : {lblSummary_, lblTagVer_, lblKind_, lblSize_, lblBitrate_, lblSamplerate_,
                      lblDateCreated_, lblDateModifield_, lblChannels_, lblFilePath_})
      l->setText(QStringLiteral(""));
    return;
  }
  lblSummary_->setText(Localizer::format(QStringLiteral("%@ (%@)\n%@\n%@"), shown(file->title()),
                                         GlobalFun::getTimeStringBySecond(file->duration()),
                                         shown(file->album()), shown(file->artist())));
  // Read from disk every time: a save or another program may have changed the file.
  const QFileInfo info(file->filePath());
  // An empty path is never looked up. A missing file shows a size of 0 and blank dates rather than
  // values left over from the previous file.
  const bool exists = !file->filePath().isEmpty() && info.exists();
  lblSize_->setText(sizeText(exists ? info.size() : 0));
  lblTagVer_->setText(getTagTypeAndVersion(*file));
  lblKind_->setText(nonNull(file->fileKind()));
  lblBitrate_->setText(Localizer::format(QStringLiteral("%d Kbps"), file->bitrate()));
  lblSamplerate_->setText(Localizer::format(QStringLiteral("%d Hz"), file->sampleRate()));
  lblDateCreated_->setText(exists ? dateText(info.birthTime()) : QStringLiteral(""));
  lblDateModifield_->setText(exists ? dateText(info.lastModified()) : QStringLiteral(""));
  // Only the channel count decides: more than one is stereo, and anything else, 0 included, is
  // mono.
  lblChannels_->setText(Localizer::tr(file->channels() > 1 ? QStringLiteral("sum_stereo")
                                                           : QStringLiteral("sum_mono")));
  lblFilePath_->setText(nonNull(file->filePath()));

  // Only the first AlbumImg picture is requested, fitted to the kPictureSide square. Without a
  // list, or with an empty one, imgView_ stays cleared.
  const QMKArtworkList *images = file->dicReadInfo().artworkList(QMKField::AlbumImg);
  if (!images || images->isEmpty()) return;
  VXArtworkThumbnails::request(
      this, pictureTicket_, images->first(), QSize(kPictureSide, kPictureSide),
      [this](const QImage &image) { imgView_->setPixmap(QPixmap::fromImage(image)); });
}

// Does nothing when no file is shown, so the button is harmless on an empty pane.
void VXSummaryViewController::revealFinderDown() {
  if (const QMKAudioFilePtr file = audioFile()) Desktop::shared().revealFile(file->filePath());
}
