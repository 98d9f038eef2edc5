#pragma once

#include <QList>
#include <QPair>

#include "prefs/VXPreferencePane.h"

class QComboBox;
class QLineEdit;

// The "Online" pane: where the online services are (each address a setting, so a mirror or
// a local server can stand in), the contact MusicBrainz asks clients to give, the user's
// own last.fm API key, and which lyric service the download asks.
class VXOnlineSettingViewCtl : public VXPreferencePane {
  Q_OBJECT
 public:
  static const QString Identifier;  // "onlineSetting"

  explicit VXOnlineSettingViewCtl(QWidget *parent = nullptr);

  QString identifier() const override { return Identifier; }
  QString paneLabel() const override;
  QString iconName() const override { return QStringLiteral("network-workgroup"); }
  bool commitEditing() override;

  // The text field of a setting key, or null.
  QLineEdit *field(const QString &key) const;
  QComboBox *lyricsSource() const { return cboLyricsSource_; }

 private:
  QList<QPair<QString, QLineEdit *>> fields_;
  QComboBox *cboLyricsSource_;
};
