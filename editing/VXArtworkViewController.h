#pragma once

#include <QList>
#include <QStringList>
#include <memory>

#include "editing/MyImageObject.h"
#include "editing/VXBaseTabItemViewCtl.h"

class QCheckBox;
class QLabel;
class QMimeData;
class QPushButton;
class QSlider;
class QTemporaryDir;
class QToolButton;
class VXArtworkGridModel;
class VXArtworkGridView;

// The artwork pane: the shown file's pictures as a zoomable grid of thumbnails. Pictures
// are added from a file chooser or by dropping image files, removed, reordered by dragging,
// dragged out as JPEG files, and the whole list can be applied to every file.
//
// The pane edits a working copy (aryPhotos) and writes it into the file only when the user
// changed it here; pictures keep the Artwork value they were read as, so a save writes the
// untouched ones back byte for byte.
class VXArtworkViewController : public VXBaseTabItemViewCtl {
  Q_OBJECT
 public:
  // Pictures dropped on the grid are fitted within this square.
  static constexpr int kMaxDroppedSide = 1280;
  // Extensions the add chooser offers (it matches them in any letter case).
  static const QStringList &addableExtensions();

  explicit VXArtworkViewController(QWidget *parent = nullptr);
  ~VXArtworkViewController() override;

  // --- base protocol ---
  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void refreshViewCtl() override;
  void serializeToAudioItem() override;
  VXApplyAllItems getApplyAllItems() override;
  void somethingAfterSave() override;

  // --- grid operations (the grid's drag, drop and key events end here) ---
  void removeItemsAtIndexes(const QList<int> &rows);
  // Moves rows as one block before destination (an index of the list before the move).
  bool moveItemsAtIndexes(const QList<int> &rows, int destination);
  // Adds the image files among paths, each at the front; marks the file modified.
  bool performDragOperation(const QStringList &paths);
  // Writes the pictures at rows as JPEG files into a private folder and puts their URLs
  // into mime; answers how many were written.
  int writeItemsAtIndexes(const QList<int> &rows, QMimeData *mime);
  // The private folder of dragged-out files (created on first use; empty if it cannot be).
  QString dragOutFolder();

  void refreshStatus();
  void didChangePhotosCount();

  // --- state and widgets ---
  const QList<MyImageObject> &aryPhotos() const { return aryPhotos_; }
  VXArtworkGridView *imgBrowser() const { return imgBrowser_; }
  VXArtworkGridModel *gridModel() const { return model_; }
  QLabel *statusLabel() const { return lblStatus_; }
  QPushButton *removeButton() const { return btnRemove_; }
  QToolButton *addButton() const { return btnAdd_; }
  QToolButton *removeSegment() const { return btnRemoveSegment_; }
  QCheckBox *applyAllChk() const { return chkApplyAll_; }
  QSlider *zoomSlider() const { return sldZoom_; }
  void selectRows(const QList<int> &rows);

 signals:
  // The artwork settings button: the preferences window on the given pane.
  void preferencesRequested(int paneIndex);

 public slots:
  // 0 adds, 1 removes; other segments do nothing.
  void bottomSegmentDown(int segment);
  void addAlbumImgDown();
  void removeAlbumImgDown();
  void zoomDown();
  void artworkSettingClicked();

 private:
  void buildUi();
  void reloadGrid();

  QList<MyImageObject> aryPhotos_;
  // The user changed the list since the file was shown (or last saved).
  bool bPhotosEdited_ = false;
  VXArtworkGridView *imgBrowser_ = nullptr;
  VXArtworkGridModel *model_ = nullptr;
  QSlider *sldZoom_ = nullptr;
  QLabel *lblStatus_ = nullptr;
  QPushButton *btnRemove_ = nullptr;
  QToolButton *btnAdd_ = nullptr;
  QToolButton *btnRemoveSegment_ = nullptr;
  QCheckBox *chkApplyAll_ = nullptr;
  std::unique_ptr<QTemporaryDir> dragOutDir_;
};
