#pragma once

#include <functional>

#include "prefs/VXPreferencePane.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;

// The "Artwork" pane: what the batch download does with a downloaded album picture
// (replace, insert first, append) and whether downloaded lyrics lose their time tags.
class VXArtworkSettingViewCtl : public VXPreferencePane {
  Q_OBJECT
 public:
  static const QString Identifier;  // "artworkSetting"
  static const QString
      DownloadOptionKey;                // "ArtWorkDownloadOptionsKey": 0 replace, 1 first, 2 last
  static const QString TrimLRCTimeKey;  // "TrimLRCTime"

  // Whether the online configuration's experimental features (lyrics) are on; false until
  // the online configuration installs its answer.
  static std::function<bool()> &experimentalFlag();

  explicit VXArtworkSettingViewCtl(QWidget *parent = nullptr);

  QString identifier() const override { return Identifier; }
  // "Artwork & lyric" while the experimental features are on, else "Artwork".
  QString paneLabel() const override;
  QString iconName() const override { return QStringLiteral("image-x-generic"); }
  bool commitEditing() override;
  // Shows the lyric settings only with the experimental features.
  void configChanged();

  QButtonGroup *mtrixOption() const { return mtrixOption_; }  // button id: the option
  QCheckBox *chkTrimLRC() const { return chkTrimLRC_; }
  QGroupBox *lyricGroup() const { return lyricGroup_; }

 private:
  QButtonGroup *mtrixOption_;
  QCheckBox *chkTrimLRC_;
  QGroupBox *lyricGroup_;
};
