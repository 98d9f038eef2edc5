/*
 * Builds the tag-writing preferences pane over QMKMp3TagSettings: two MP3 strip options, the ID3v2
 * version, the track-number format, and FLAC's ID3v1 strip and custom-tag format. loadSettings
 * copies the shared settings into the controls once, at the end of the constructor, after every
 * control exists. commitEditing passes all six values to updateSettings in a single call. Each
 * control holds its value in a different way: the version combo in item data, the number format as
 * item text, and the FLAC choice as a button id.
 */
#include "prefs/VXMP3SettingViewCtl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Localizer.h"
#include "tagmodel/QMKMp3TagSettings.h"

const QString VXMP3SettingViewCtl::Identifier = QStringLiteral("MP3TagSetting");
const QString VXMP3SettingViewCtl::Label = QStringLiteral("MP3 Tags");
const QString VXMP3SettingViewCtl::ImageName = QStringLiteral("metadataEdit");

VXMP3SettingViewCtl::VXMP3SettingViewCtl(QWidget *parent) : VXPreferencePane(parent) {
  setObjectName(Identifier);
  auto tr = [](const char *key) { return Localizer::tr(QLatin1String(key)); };

  auto *mp3 = new QGroupBox(tr("MP3 files"), this);
  chkStripAPE_ = new QCheckBox(tr("Remove APE tags when saving"), mp3);
  chkStripID3V1_ = new QCheckBox(tr("Remove ID3v1 tags when saving"), mp3);
  pbtnID3Version_ = new QComboBox(mp3);
  // Item data holds the major version, 3 or 4, which commitEditing reads back through currentData.
  pbtnID3Version_->addItem(QStringLiteral("ID3v2.3"), 3);
  pbtnID3Version_->addItem(QStringLiteral("ID3v2.4"), 4);
  auto *mp3Form = new QFormLayout(mp3);
  mp3Form->addRow(chkStripAPE_);
  mp3Form->addRow(chkStripID3V1_);
  mp3Form->addRow(tr("Write ID3 tags as:"), pbtnID3Version_);

  auto *numbers = new QGroupBox(tr("Track and disc numbers"), this);
  pbtnTrackFmt_ = new QComboBox(numbers);
  // The item titles are the stored format names.
  pbtnTrackFmt_->addItems({QStringLiteral("x"), QStringLiteral("0x"), QStringLiteral("00x")});
  pbtnTrackFmt_->setToolTip(tr("x: 1, 0x: 01, 00x: 001"));
  auto *numForm = new QFormLayout(numbers);
  numForm->addRow(tr("Number format:"), pbtnTrackFmt_);

  auto *flac = new QGroupBox(tr("FLAC files"), this);
  chkStripFlacID3V1_ = new QCheckBox(tr("Remove ID3v1 tags when saving"), flac);
  mtrixFlacFmt_ = new QButtonGroup(this);
  auto *id3 = new QRadioButton(tr("ID3v2 tag"), flac);
  auto *xiph = new QRadioButton(tr("Vorbis comment"), flac);
  mtrixFlacFmt_->addButton(id3, 0);
  mtrixFlacFmt_->addButton(xiph, 1);
  auto *flacForm = new QFormLayout(flac);
  flacForm->addRow(chkStripFlacID3V1_);
  flacForm->addRow(tr("Custom tags go into the:"), id3);
  flacForm->addRow(QString(), xiph);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(mp3);
  layout->addWidget(numbers);
  layout->addWidget(flac);
  layout->addStretch(1);
  loadSettings();
}

QString VXMP3SettingViewCtl::paneLabel() const {
  return Localizer::tr(Label);
}

void VXMP3SettingViewCtl::loadSettings() {
  const QMKMp3TagSettings &s = QMKMp3TagSettings::sharedSettings();
  chkStripAPE_->setChecked(s.stripAPETag());
  chkStripID3V1_->setChecked(s.stripID3V1Tag());
  chkStripFlacID3V1_->setChecked(s.stripID3V1InFlacFile());
  const int fmt = pbtnTrackFmt_->findText(s.trackNumFmt());
  // A stored format with no matching item, such as "000x", falls back to index 1, which is "0x".
  pbtnTrackFmt_->setCurrentIndex(fmt >= 0 ? fmt : 1);
  // Any version other than 3 is written as 2.4.
  pbtnID3Version_->setCurrentIndex(pbtnID3Version_->findData(s.ID3VersionNum() == 3 ? 3 : 4));
  // Any stored format other than 1 maps to button 0, so a button is always found and cell is never
  // null here.
  QAbstractButton *cell = mtrixFlacFmt_->button(s.preferedFlacTagFmt() == 1 ? 1 : 0);
  cell->setChecked(true);
}

bool VXMP3SettingViewCtl::commitEditing() {
  // checkedId() is -1 when neither radio button is checked, and that is sent as 0; the version
  // goes out as a 64-bit integer taken from the item data.
  QMKMp3TagSettings::sharedSettings().updateSettings(
      chkStripAPE_->isChecked(), chkStripID3V1_->isChecked(), pbtnTrackFmt_->currentText(),
      pbtnID3Version_->currentData().toLongLong(), chkStripFlacID3V1_->isChecked(),
      mtrixFlacFmt_->checkedId() < 0 ? 0 : mtrixFlacFmt_->checkedId());
  return true;
}
