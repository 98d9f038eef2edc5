#pragma once

#include "prefs/VXPreferencePane.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

// The "MP3 Tags" pane: the tag-writing settings (strip APE / ID3v1 on MP3 saves, the ID3v2
// version, the track-number format, FLAC's ID3v1 and preferred tag format).
class VXMP3SettingViewCtl : public VXPreferencePane {
  Q_OBJECT
 public:
  static const QString Identifier;  // "MP3TagSetting"
  static const QString Label;       // "MP3 Tags"
  static const QString ImageName;   // "metadataEdit"

  explicit VXMP3SettingViewCtl(QWidget *parent = nullptr);

  QString identifier() const override { return Identifier; }
  QString paneLabel() const override;
  QString iconName() const override { return QStringLiteral("audio-x-generic"); }
  // Writes all six settings in one update, changed or not.
  bool commitEditing() override;
  // Sets the controls from the shared settings.
  void loadSettings();

  QCheckBox *chkStripAPE() const { return chkStripAPE_; }
  QCheckBox *chkStripID3V1() const { return chkStripID3V1_; }
  QComboBox *pbtnTrackFmt() const { return pbtnTrackFmt_; }      // item text: "x", "0x", "00x"
  QComboBox *pbtnID3Version() const { return pbtnID3Version_; }  // item data: major version
  QCheckBox *chkStripFlacID3V1() const { return chkStripFlacID3V1_; }
  QButtonGroup *mtrixFlacFmt() const { return mtrixFlacFmt_; }  // button id: format number

 private:
  QCheckBox *chkStripAPE_;
  QCheckBox *chkStripID3V1_;
  QComboBox *pbtnTrackFmt_;
  QComboBox *pbtnID3Version_;
  QCheckBox *chkStripFlacID3V1_;
  QButtonGroup *mtrixFlacFmt_;
};
