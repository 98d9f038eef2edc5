#pragma once

#include <QUrl>

#include "editing/VXBaseTabItemViewCtl.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QTextEdit;
class QToolButton;

// The lyrics pane: the shown file's lyrics ("LRC") as plain multi-line text, with a choice
// of alignment, a search for the song on a lyric web site (opened in the browser) and an
// "Apply to all" box.
class VXLyricsViewController : public VXBaseTabItemViewCtl {
  Q_OBJECT
 public:
  // User default: index of the chosen alignment segment (0 left, 1 centred, 2 right).
  static const QString LyricAligenKey;  // "LyricAligenKey"

  struct LyricSite {
    QString title;
    QString host;     // empty: the site is gone, and the pop-up leaves it out
    QString pattern;  // path and query; two arguments, artist then title
  };
  // The six sites, by index.
  static const QList<LyricSite> &lyricSites();
  // The search address of site index for artist and title, each escaped on its own (so
  // "Rock & Roll" stays one argument); an invalid URL for an unknown or vanished site.
  static QUrl lyricSearchURL(int siteIndex, const QString &artist, const QString &title);

  explicit VXLyricsViewController(QWidget *parent = nullptr);

  // --- base protocol ---
  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void refreshViewCtl() override;
  void serializeToAudioItem() override;
  VXApplyAllItems getApplyAllItems() override;

  // --- widgets ---
  QTextEdit *txtContent() const { return txtContent_; }
  QCheckBox *chkApplyAll() const { return chkApplyAll_; }
  QComboBox *pBtnSites() const { return pBtnSites_; }
  QToolButton *alignSegment(int index) const;
  int selectedAlignSegment() const;
  // Selects the site of index in the pop-up; false when the pop-up does not offer it.
  bool selectSite(int siteIndex);
  // The four controls that come and go together (settings, download, search label, sites).
  QList<QWidget *> lyricControls() const;

 signals:
  // The lyric settings button: the preferences window on the given pane.
  void preferencesRequested(int paneIndex);
  // The lyric download button.
  void downloadLyricsRequested();

 public slots:
  void textDidChange();
  // Aligns the text as segment says and remembers the choice.
  void aligenDown(int segment);
  void searchLyricDown();
  void lyricsettingsClicked();

 private:
  void buildUi();

  QTextEdit *txtContent_ = nullptr;
  QButtonGroup *ctlAligen_ = nullptr;
  QComboBox *pBtnSites_ = nullptr;
  QCheckBox *chkApplyAll_ = nullptr;
  QToolButton *btnLrcSetting_ = nullptr;
  QToolButton *btnLrcDownload_ = nullptr;
  QToolButton *btnSearch_ = nullptr;
  QLabel *lblSearch_ = nullptr;
  // Set while the pane itself fills the text view, which is no edit.
  bool bRefreshing_ = false;
  // The text was edited since the file was shown.
  bool bEdited_ = false;
};
