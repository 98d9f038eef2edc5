/*
 * Builds a preferences pane with three radio choices for a downloaded album picture and one check
 * box for lyric time tags. It reads both from the user-defaults store when constructed and writes
 * them back in commitEditing. The lyric group and the pane label both depend on
 * experimentalFlag(), a replaceable function that answers false until something assigns it.
 * configChanged re-reads that flag on construction and whenever the named notification is posted,
 * then emits paneLabelChanged so the window relabels the pane.
 */
#include "prefs/VXArtworkSettingViewCtl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

const QString VXArtworkSettingViewCtl::Identifier = QStringLiteral("artworkSetting");
const QString VXArtworkSettingViewCtl::DownloadOptionKey =
    QStringLiteral("ArtWorkDownloadOptionsKey");
const QString VXArtworkSettingViewCtl::TrimLRCTimeKey = QStringLiteral("TrimLRCTime");

// Returned by reference so a caller can assign a new function; the function-local static is
// created once, on the first call.
std::function<bool()> &VXArtworkSettingViewCtl::experimentalFlag() {
  static std::function<bool()> flag = [] { return false; };
  return flag;
}

namespace {
// Checks for an empty std::function first, because calling an empty one throws
// std::bad_function_call.
bool experimental() {
  const auto &flag = VXArtworkSettingViewCtl::experimentalFlag();
  return flag && flag();
}
}  // namespace

VXArtworkSettingViewCtl::VXArtworkSettingViewCtl(QWidget *parent) : VXPreferencePane(parent) {
  setObjectName(Identifier);
  auto tr = [](const char *key) { return Localizer::tr(QLatin1String(key)); };

  auto *artwork = new QGroupBox(tr("A downloaded album picture"), this);
  mtrixOption_ = new QButtonGroup(this);
  auto *artLayout = new QVBoxLayout(artwork);
  const char *options[] = {"replaces all pictures of the file", "goes before the file's pictures",
                           "goes after the file's pictures"};
  // Button ids 0, 1 and 2 follow the order of options, which is also the integer stored under
  // DownloadOptionKey.
  for (int i = 0; i < 3; ++i) {
    auto *cell = new QRadioButton(tr(options[i]), artwork);
    mtrixOption_->addButton(cell, i);
    artLayout->addWidget(cell);
  }

  lyricGroup_ = new QGroupBox(tr("Downloaded lyrics"), this);
  chkTrimLRC_ = new QCheckBox(tr("Remove time tags such as [01:02.03]"), lyricGroup_);
  auto *lyricLayout = new QVBoxLayout(lyricGroup_);
  lyricLayout->addWidget(chkTrimLRC_);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(artwork);
  layout->addWidget(lyricGroup_);
  layout->addStretch(1);

  const UserDefaults &defaults = UserDefaults::standard();
  // A stored value outside 0 to 2, say 7, finds no button and returns null, so the first option is
  // checked instead.
  QAbstractButton *cell = mtrixOption_->button(int(defaults.integerForKey(DownloadOptionKey)));
  (cell ? cell : mtrixOption_->button(0))->setChecked(true);
  chkTrimLRC_->setChecked(defaults.boolForKey(TrimLRCTimeKey));
  configChanged();
  NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("VXExperimentalConfigDidChangeNotificatin"),
      [this](const QString &, void *, const QVariantMap &) { configChanged(); });
}

QString VXArtworkSettingViewCtl::paneLabel() const {
  return Localizer::tr(experimental() ? QStringLiteral("Artwork & lyric")
                                      : QStringLiteral("Artwork"));
}

void VXArtworkSettingViewCtl::configChanged() {
  lyricGroup_->setVisible(experimental());
  emit paneLabelChanged();
}

bool VXArtworkSettingViewCtl::commitEditing() {
  UserDefaults &defaults = UserDefaults::standard();
  // checkedId() is -1 when no button is checked; max turns that into 0.
  defaults.setInteger(std::max(0, mtrixOption_->checkedId()), DownloadOptionKey);
  defaults.setBool(chkTrimLRC_->isChecked(), TrimLRCTimeKey);
  defaults.synchronize();
  return true;
}
