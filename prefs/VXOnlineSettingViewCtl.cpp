/*
 * Builds a form of text fields, each bound to one user-defaults string key, plus a combo for the
 * lyric source. The add lambda creates a field from the key's stored value and also records the
 * key and field pair in fields_. commitEditing walks that list to write every field back trimmed,
 * and field() searches the same list. Rows appear in call order, so the source combo sits between
 * the last.fm rows and the lyric server rows.
 */
#include "prefs/VXOnlineSettingViewCtl.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "platform/Localizer.h"
#include "platform/UserDefaults.h"

const QString VXOnlineSettingViewCtl::Identifier = QStringLiteral("onlineSetting");

namespace {
const QString kLyricsSource = QStringLiteral("LyricsSource");
}

VXOnlineSettingViewCtl::VXOnlineSettingViewCtl(QWidget *parent) : VXPreferencePane(parent) {
  auto *form = new QFormLayout(this);
  const UserDefaults &defaults = UserDefaults::standard();
  // Captures defaults and form by reference; the lambda is only called inside the constructor,
  // while both are alive.
  auto add = [&](const QString &key, const char *label) {
    auto *edit = new QLineEdit(defaults.stringForKey(key), this);
    edit->setObjectName(key);
    edit->setMinimumWidth(320);
    form->addRow(Localizer::tr(QLatin1String(label)), edit);
    fields_.append({key, edit});
  };
  add(QStringLiteral("MusicBrainzBaseURL"), "MusicBrainz server:");
  add(QStringLiteral("CoverArtBaseURL"), "Cover Art Archive server:");
  add(QStringLiteral("MusicBrainzContact"), "Contact given to MusicBrainz:");
  add(QStringLiteral("LastFmBaseURL"), "last.fm server:");
  add(QStringLiteral("LastFmAPIKey"), "last.fm API key:");
  cboLyricsSource_ = new QComboBox(this);
  cboLyricsSource_->addItem(QStringLiteral("LRCLIB"), QStringLiteral("lrclib"));
  cboLyricsSource_->addItem(QStringLiteral("QianQian"), QStringLiteral("qianqian"));
  // The stored value is lowercased before matching, so "LRCLIB" selects the first item; a value
  // with no match also selects index 0.
  const int source = cboLyricsSource_->findData(defaults.stringForKey(kLyricsSource).toLower());
  cboLyricsSource_->setCurrentIndex(source < 0 ? 0 : source);
  form->addRow(Localizer::tr(QStringLiteral("Lyrics from:")), cboLyricsSource_);
  add(QStringLiteral("LrclibBaseURL"), "LRCLIB server:");
  add(QStringLiteral("QianQianBaseURL"), "QianQian server:");
  add(QStringLiteral("OnlineConfigURL"), "Online configuration (empty: none):");
}

QString VXOnlineSettingViewCtl::paneLabel() const {
  return Localizer::tr(QStringLiteral("Online"));
}

QLineEdit *VXOnlineSettingViewCtl::field(const QString &key) const {
  for (const auto &f : fields_)
    if (f.first == key) return f.second;
  return nullptr;
}

bool VXOnlineSettingViewCtl::commitEditing() {
  UserDefaults &defaults = UserDefaults::standard();
  for (const auto &f : fields_) defaults.setString(f.second->text().trimmed(), f.first);
  // What gets stored is the lowercase item data, not the displayed title.
  defaults.setString(cboLyricsSource_->currentData().toString(), kLyricsSource);
  return true;
}
