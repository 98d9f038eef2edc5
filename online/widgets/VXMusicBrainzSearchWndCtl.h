#pragma once

#include <QDialog>
#include <QHash>
#include <optional>

#include "online/VXMBCoverArtItem.h"
#include "online/VXMBModel.h"
#include "online/VXMBTrackValues.h"
#include "platform/HttpClient.h"
#include "tagmodel/QMKAudioFile.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class VXMBCoverImageView;
class VXMusicBrainzCoverArtFetcher;
class VXMusicBrainzSearchWndCtl;
class VXMusicBrainzTrackSelectorWndCtl;

// What the window asks of its owner (the main window).
class VXMusicBrainzSearchWndCtlDataSource {
 public:
  virtual ~VXMusicBrainzSearchWndCtlDataSource() = default;
  virtual QMKAudioFilePtr mbSearchWndCtlGetSelectedAudioFile(VXMusicBrainzSearchWndCtl *wnd) = 0;
  // Takes the editor panes' unsaved edits into their file, before Save to Local adds the
  // MusicBrainz values, so nothing the user typed is lost.
  virtual void mbSearchWndCtlCommitPendingEdits(VXMusicBrainzSearchWndCtl *) {}
};

// Told when the user presses Next or Previous; both optional.
class VXMusicBrainzSearchWndCtlDelegate {
 public:
  virtual ~VXMusicBrainzSearchWndCtlDelegate() = default;
  virtual void mbSearchWndCtlDidClickNext(VXMusicBrainzSearchWndCtl *) {}
  virtual void mbSearchWndCtlDidClickPrev(VXMusicBrainzSearchWndCtl *) {}
};

// Looks the selected file up at MusicBrainz: search, choose a recording when several
// match, show its release beside a table of 29 fields (the file's value and the selected
// track's), and copy the values into the file with Save to Local. The release's cover art
// is fetched at the same time and offered in two sizes.
//
// Every search (New Search, Next, Previous) starts a new generation: answers of requests
// started before it are dropped, so they never reach the file shown now.
class VXMusicBrainzSearchWndCtl : public QDialog {
  Q_OBJECT
 public:
  explicit VXMusicBrainzSearchWndCtl(QWidget *parent = nullptr);
  ~VXMusicBrainzSearchWndCtl() override;

  void setDataSource(VXMusicBrainzSearchWndCtlDataSource *dataSource) { dataSource_ = dataSource; }
  void setDelegate(VXMusicBrainzSearchWndCtlDelegate *delegate) { delegate_ = delegate; }

  void flushPanelWithSelectinChanged();
  void startNewSearch();
  QString getQueryString() const;

  // --- state, for the main window and tests ---
  const std::optional<VXMBRelease> &metaData() const { return metaData_; }
  const QHash<QString, VXMBTrackValues::Values> &dicMetaData() const { return dicMetaData_; }
  const std::optional<VXMBCoverArtItem> &curCoverArtItem() const { return curCoverArtItem_; }
  int defaultRow() const { return defaultRow_; }
  // The track of the tree's selected row, or null.
  const VXMBTrack *getSelectedTrack() const;
  // Selects the tree row numbered as if every medium were expanded.
  void selectRow(int row);

  QLineEdit *titleField() const { return txtTitle_; }
  QLineEdit *artistField() const { return txtArtist_; }
  QLineEdit *albumField() const { return txtAlbum_; }
  QString currentFileText() const;
  QString statusText() const;
  bool statusIsError() const { return statusError_; }
  bool isBusy() const;
  QString coverArtStatusText() const;
  bool coverArtStatusVisible() const;
  bool isCoverArtBusy() const;
  QTreeWidget *releaseTree() const { return tree_; }
  QTableWidget *fieldTable() const { return table_; }
  QComboBox *imageSizePopup() const { return pbtnImgSize_; }
  VXMBCoverImageView *coverImage() const { return imgCover_; }
  QPushButton *nextButton() const { return btnNext_; }
  QPushButton *previousButton() const { return btnPrev_; }
  VXMusicBrainzTrackSelectorWndCtl *selector() const { return selWndCtl_; }

 public slots:
  void newSearchClicked();
  void nextClicked();
  void previousClicked();
  void saveLocalClicked();
  void viewMBClicked();
  void pbtnImgSizeClicked(int index);
  void doneClicked();

 private:
  void buildLayout();
  void clearDataCache();
  void prepareForNewSearch();
  bool checkQueryString();
  void getReleaseWithRecording(const VXMBRecording &recording);
  void reloadTree();
  void reloadFieldTable();
  void refreshImgsizePbtn();
  void showLoading(bool loading, const QString &text, bool isError);
  void showCoverArtLoading(bool show, const QString &text, bool isError);
  void promptErrorWithTitle(const QString &title, const QString &subTitle);
  void cancelRequests();
  QMKAudioFilePtr currentFile() const;

  VXMusicBrainzSearchWndCtlDataSource *dataSource_ = nullptr;
  VXMusicBrainzSearchWndCtlDelegate *delegate_ = nullptr;
  std::optional<VXMBRelease> metaData_;
  QHash<QString, VXMBTrackValues::Values> dicMetaData_;
  std::optional<VXMBCoverArtItem> curCoverArtItem_;
  int defaultRow_ = -1;
  quint64 generation_ = 0;
  HttpRequestHandlePtr searchRequest_;
  HttpRequestHandlePtr lookupRequest_;
  VXMusicBrainzCoverArtFetcher *coverArtFetcher_ = nullptr;
  VXMusicBrainzTrackSelectorWndCtl *selWndCtl_ = nullptr;
  bool statusError_ = false;

  QLineEdit *txtTitle_ = nullptr;
  QLineEdit *txtArtist_ = nullptr;
  QLineEdit *txtAlbum_ = nullptr;
  QLabel *lblCurrentFile_ = nullptr;
  QLabel *lblStatus_ = nullptr;
  QProgressBar *prgStatus_ = nullptr;
  QLabel *lblCoverStatus_ = nullptr;
  QProgressBar *prgCoverStatus_ = nullptr;
  VXMBCoverImageView *imgCover_ = nullptr;
  QComboBox *pbtnImgSize_ = nullptr;
  QSplitter *splitter_ = nullptr;
  QTreeWidget *tree_ = nullptr;
  QTableWidget *table_ = nullptr;
  QPushButton *btnNext_ = nullptr;
  QPushButton *btnPrev_ = nullptr;
};
