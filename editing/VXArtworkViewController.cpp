/*
 * Builds the artwork pane around a grid view and a grid model that both work on aryPhotos_, the
 * working copy of the shown file's pictures. refreshViewCtl reloads that list from the file's read
 * info and resets the model. Each edit (add, drop, remove, move) changes the list, calls
 * reloadGrid, then didChangePhotosCount, which sets bPhotosEdited_ and marks the file Modified.
 * serializeToAudioItem writes the list back only when both are set, and somethingAfterSave clears
 * the flag. Dragged-out pictures are written as JPEG copies into a temporary folder kept for the
 * pane's lifetime.
 */
#include "editing/VXArtworkViewController.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "editing/VXArtworkGridModel.h"
#include "editing/VXArtworkGridView.h"
#include "editing/VXEditingLog.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"

namespace {

// Bigger files are no cover art; reading them would only take the memory.
constexpr qint64 kMaxImageFileBytes = 64 * 1024 * 1024;

// The picture in an image file; null for anything that is not a readable regular file
// holding an image.
Artwork loadImageFile(const QString &path) {
  // The size is checked before reading, so an oversized file is never loaded into memory.
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxImageFileBytes) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Whether the file is an image is decided from its bytes, not its extension.
  const Artwork art = Artwork::fromData(file.readAll());
  if (art.isNull()) qCDebug(lcEditing).noquote() << "not an image:" << path;
  return art;
}

}  // namespace

const QStringList &VXArtworkViewController::addableExtensions() {
  // Listed in lower case only.
  static const QStringList extensions{
      QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tiff"),
      QStringLiteral("tif"), QStringLiteral("ico"), QStringLiteral("icns"),
  };
  return extensions;
}

VXArtworkViewController::VXArtworkViewController(QWidget *parent) : VXBaseTabItemViewCtl(parent) {
  // With no file yet, the list is empty and the file buttons are disabled.
  buildUi();
  refreshViewCtl();
}

VXArtworkViewController::~VXArtworkViewController() = default;

void VXArtworkViewController::buildUi() {
  lblStatus_ = new QLabel(this);
  imgBrowser_ = new VXArtworkGridView(this);
  // The model keeps a pointer to aryPhotos_; after every change to the list it must hear of it
  // through reload() or resetForFile().
  model_ = new VXArtworkGridModel(&aryPhotos_, this);
  imgBrowser_->setModel(model_);
  imgBrowser_->writeItems = [this](const QList<int> &rows, QMimeData *mime) {
    return writeItemsAtIndexes(rows, mime);
  };
  imgBrowser_->moveItems = [this](const QList<int> &rows, int destination) {
    return moveItemsAtIndexes(rows, destination);
  };
  imgBrowser_->dropFiles = [this](const QStringList &paths) { return performDragOperation(paths); };
  imgBrowser_->removeItems = [this](const QList<int> &rows) { removeItemsAtIndexes(rows); };
  // The selection model exists only after setModel, so this connection must come after it.
  connect(imgBrowser_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &VXArtworkViewController::refreshStatus);
  // A reset model hands out a new selection; keep listening to it.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { refreshStatus(); });

  sldZoom_ = new QSlider(Qt::Horizontal, this);
  // Zoom runs from 48 to 320 and starts at the model's default side.
  sldZoom_->setRange(48, 320);
  sldZoom_->setValue(model_->thumbnailSide());
  sldZoom_->setToolTip(Localizer::tr(QStringLiteral("Zoom")));
  connect(sldZoom_, &QSlider::valueChanged, this, &VXArtworkViewController::zoomDown);

  btnAdd_ = new QToolButton(this);
  btnAdd_->setText(QStringLiteral("+"));
  btnAdd_->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
  btnAdd_->setToolTip(Localizer::tr(QStringLiteral("Add Artwork")));
  // The + and − buttons go through bottomSegmentDown as segments 0 and 1.
  connect(btnAdd_, &QToolButton::clicked, this, [this] { bottomSegmentDown(0); });
  btnRemoveSegment_ = new QToolButton(this);
  btnRemoveSegment_->setText(QStringLiteral("-"));
  btnRemoveSegment_->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
  btnRemoveSegment_->setToolTip(Localizer::tr(QStringLiteral("Remove Artwork")));
  connect(btnRemoveSegment_, &QToolButton::clicked, this, [this] { bottomSegmentDown(1); });
  btnRemove_ = new QPushButton(Localizer::tr(QStringLiteral("Remove")), this);
  connect(btnRemove_, &QPushButton::clicked, this, &VXArtworkViewController::removeAlbumImgDown);
  chkApplyAll_ = new QCheckBox(Localizer::tr(QStringLiteral("Apply to all")), this);
  // clicked fires only on user clicks, so the setChecked(false) calls elsewhere never bring up the
  // tip.
  connect(chkApplyAll_, &QCheckBox::clicked, this, [this] { saveAllChkDown(chkApplyAll_); });
  auto *settings = new QToolButton(this);
  settings->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
  settings->setText(Localizer::tr(QStringLiteral("Settings")));
  settings->setToolTip(Localizer::tr(QStringLiteral("Artwork Settings")));
  connect(settings, &QToolButton::clicked, this, &VXArtworkViewController::artworkSettingClicked);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(btnAdd_);
  bottom->addWidget(btnRemoveSegment_);
  bottom->addWidget(btnRemove_);
  bottom->addWidget(chkApplyAll_);
  bottom->addStretch(1);
  bottom->addWidget(sldZoom_);
  bottom->addWidget(settings);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblStatus_);
  layout->addWidget(imgBrowser_, 1);
  layout->addLayout(bottom);
}

// --- pane protocol ---

void VXArtworkViewController::flushWithAudioItem(const QMKAudioFilePtr &file) {
  // The base stores the new file under its mutex first, so the refresh reads the new file.
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  refreshViewCtl();
}

void VXArtworkViewController::refreshViewCtl() {
  aryPhotos_.clear();
  if (const QMKAudioFilePtr file = audioFile()) {
    const QString prefix = file->filePath();
    if (const QMKArtworkList *images = file->dicReadInfo().artworkList(QMKField::AlbumImg))
      for (const Artwork &image : *images) aryPhotos_ << MyImageObject::imgObj(image, prefix);
  }
  // Each newly shown file starts unedited, with fresh thumbnails and the apply-to-all box cleared.
  bPhotosEdited_ = false;
  model_->resetForFile();
  chkApplyAll_->setChecked(false);
  refreshStatus();
}

void VXArtworkViewController::serializeToAudioItem() {
  const QMKAudioFilePtr file = audioFile();
  // A list the user left alone stays the file's own, even when the file changed since it
  // was shown here (apply to all, downloads).
  if (!file || file->status() != QMKAudioFile::Modified || !bPhotosEdited_) return;
  // Rebuilt in grid order, each picture as the Artwork value it holds.
  QMKArtworkList images;
  images.reserve(aryPhotos_.size());
  for (const MyImageObject &item : aryPhotos_) images << item.image();
  file->setAlbumImg(images);
}

VXApplyAllItems VXArtworkViewController::getApplyAllItems() {
  const QMKAudioFilePtr file = audioFile();
  // An unticked box or no file gives no items.
  if (!chkApplyAll_->isChecked() || !file) return {};
  // The list comes from the file's read info, not from aryPhotos_; a file with no list gives a
  // removal item, which takes artwork out of every file.
  const QMKArtworkList *images = file->dicReadInfo().artworkList(QMKField::AlbumImg);
  if (!images) return {VXApplyAllItem::removal(QMKField::AlbumImg)};
  return {VXApplyAllItem{QMKField::AlbumImg, QMKFieldValue(*images), false}};
}

void VXArtworkViewController::somethingAfterSave() {
  // After a save the apply-to-all box is cleared.
  chkApplyAll_->setChecked(false);
  // The save wrote the list into the file; from now on the file's list is the newer one.
  bPhotosEdited_ = false;
}

// --- actions ---

void VXArtworkViewController::bottomSegmentDown(int segment) {
  if (segment == 0)
    addAlbumImgDown();
  else if (segment == 1)
    removeAlbumImgDown();
}

void VXArtworkViewController::addAlbumImgDown() {
  // Without a file the chooser does not open.
  if (!audioFile()) return;
  Prompter::Chooser chooser;
  chooser.message = Localizer::tr(QStringLiteral("TipAddCoverImg"));
  chooser.allowedExtensions = addableExtensions();
  chooser.allowsMultipleSelection = true;
  chooser.canCreateDirectories = false;
  chooser.parent = window();
  // A cancelled chooser gives no paths and ends at the empty check below.
  const QStringList paths = Prompter::shared().openFiles(chooser);
  // Every chosen picture is added, in the chooser's order, before the pictures there were.
  QList<MyImageObject> added;
  for (const QString &path : paths) {
    const Artwork art = loadImageFile(path);
    // Files that are not images are skipped, with only a debug line.
    if (!art.isNull()) added << MyImageObject::imgObj(art, QStringLiteral("111"));
  }
  if (added.isEmpty()) return;
  // Example: choosing A and B onto X, Y gives A, B, X, Y.
  aryPhotos_ = added + aryPhotos_;
  reloadGrid();
  didChangePhotosCount();
}

void VXArtworkViewController::removeAlbumImgDown() {
  removeItemsAtIndexes(imgBrowser_->selectedRows());
}

void VXArtworkViewController::zoomDown() {
  // Model and view take the same side, so thumbnails are made at the cell size.
  model_->setThumbnailSide(sldZoom_->value());
  imgBrowser_->setZoom(sldZoom_->value());
}

void VXArtworkViewController::artworkSettingClicked() {
  emit preferencesRequested(1);
}

// --- grid operations ---

void VXArtworkViewController::removeItemsAtIndexes(const QList<int> &rows) {
  QList<int> sorted = rows;
  // Descending order means removing one row never shifts a row still to be removed; duplicates go
  // after sorting.
  std::sort(sorted.begin(), sorted.end(), std::greater<int>());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  bool removed = false;
  for (int row : sorted) {
    // Out-of-range rows are skipped.
    if (row < 0 || row >= aryPhotos_.size()) continue;
    aryPhotos_.removeAt(row);
    removed = true;
  }
  // Nothing removed: no reload, and the file is not marked.
  if (!removed) return;
  reloadGrid();
  didChangePhotosCount();
}

bool VXArtworkViewController::moveItemsAtIndexes(const QList<int> &rows, int destination) {
  QList<int> sorted;
  for (int row : rows)
    if (row >= 0 && row < aryPhotos_.size() && !sorted.contains(row)) sorted << row;
  if (sorted.isEmpty()) return false;
  std::sort(sorted.begin(), sorted.end());
  destination = std::clamp(destination, 0, int(aryPhotos_.size()));
  QList<MyImageObject> moved;
  // before counts the moved rows ahead of destination, since removing them shifts the insert point
  // left. Example: rows 1 and 4 of a..f to destination 3 give before 1 and at 2, so the list
  // becomes a, c, b, e, d, f.
  int before = 0;
  for (int row : sorted) {
    moved << aryPhotos_.at(row);
    if (row < destination) ++before;
  }
  // Removed from the back so the earlier indexes stay valid.
  for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) aryPhotos_.removeAt(*it);
  const int at = destination - before;
  for (int i = 0; i < moved.size(); ++i) aryPhotos_.insert(at + i, moved.at(i));
  reloadGrid();
  QList<int> selection;
  for (int i = 0; i < moved.size(); ++i) selection << at + i;
  // The moved block is selected again after the reload.
  selectRows(selection);
  didChangePhotosCount();
  return true;
}

bool VXArtworkViewController::performDragOperation(const QStringList &paths) {
  // Without a file there is nothing to hold the pictures.
  if (!audioFile()) return false;
  for (const QString &path : paths) {
    const Artwork art = loadImageFile(path);
    if (art.isNull()) continue;
    // Each dropped picture is fitted within a kMaxDroppedSide square.
    const Artwork fitted = art.scaled(QSize(kMaxDroppedSide, kMaxDroppedSide));
    if (fitted.isNull()) continue;
    // Each picture is put at the front in turn, so the drop order is reversed: dropping A then B
    // gives B, A, then the rest.
    aryPhotos_.prepend(MyImageObject::imgObj(fitted, path));
  }
  // This runs whatever the paths held; the call answers true whenever a file is shown.
  reloadGrid();
  didChangePhotosCount();
  return true;
}

QString VXArtworkViewController::dragOutFolder() {
  // Created on first use and kept for the pane's lifetime; QTemporaryDir removes it with its
  // contents when the pane goes.
  if (!dragOutDir_) {
    // A folder of the user's own (mode 0700) under a random name: the names inside it are
    // predictable, the folder is not.
    dragOutDir_ = std::make_unique<QTemporaryDir>();
    if (!dragOutDir_->isValid())
      qCWarning(lcEditing).noquote()
          << "no folder for dragged pictures:" << dragOutDir_->errorString();
  }
  // A folder that could not be made is not tried again; every later call answers empty.
  return dragOutDir_->isValid() ? dragOutDir_->path() : QString();
}

int VXArtworkViewController::writeItemsAtIndexes(const QList<int> &rows, QMimeData *mime) {
  const QMKAudioFilePtr file = audioFile();
  const QString folder = dragOutFolder();
  // Without a folder nothing is written and startDrag gives up.
  if (folder.isEmpty()) return 0;
  const QString baseName = file ? file->fileName() : QStringLiteral("Artwork");
  QList<int> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  QList<QUrl> urls;
  for (int row : sorted) {
    if (row < 0 || row >= aryPhotos_.size()) continue;
    // Every picture goes out re-encoded as JPEG, whatever format it holds.
    const QByteArray jpeg = aryPhotos_.at(row).image().encoded(QStringLiteral("jpg"));
    if (jpeg.isEmpty()) continue;
    // Names come from the row, e.g. <name>_2.jpg, so dragging the same row again overwrites the
    // earlier file.
    const QString path = QStringLiteral("%1/%2_%3.jpg").arg(folder, baseName).arg(row);
    QSaveFile out(path);
    // QSaveFile shows the file under its name only after commit, so a failed write leaves no
    // partial file there.
    if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.commit()) {
      qCWarning(lcEditing).noquote() << "could not write" << path << out.errorString();
      continue;
    }
    urls << QUrl::fromLocalFile(path);
  }
  // Only files that were written go into the drag data.
  if (mime) mime->setUrls(urls);
  return int(urls.size());
}

// --- housekeeping ---

void VXArtworkViewController::reloadGrid() {
  model_->reload();
}

void VXArtworkViewController::selectRows(const QList<int> &rows) {
  QItemSelection selection;
  for (int row : rows) {
    const QModelIndex index = model_->index(row);
    if (index.isValid()) selection.select(index, index);
  }
  // The new selection replaces the old one.
  imgBrowser_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void VXArtworkViewController::refreshStatus() {
  if (aryPhotos_.isEmpty())
    lblStatus_->setText(Localizer::tr(QStringLiteral("no_artwork")));
  else
    lblStatus_->setText(Localizer::trFormat(QStringLiteral("n_artwork"), aryPhotos_.size()));
  // Remove follows the selection; the other buttons only need a file.
  btnRemove_->setEnabled(!imgBrowser_->selectedRows().isEmpty());
  const bool hasFile = audioFile() != nullptr;
  chkApplyAll_->setEnabled(hasFile);
  btnAdd_->setEnabled(hasFile);
  btnRemoveSegment_->setEnabled(hasFile);
}

void VXArtworkViewController::didChangePhotosCount() {
  refreshStatus();
  // The flag together with the Modified status lets serializeToAudioItem write the list.
  bPhotosEdited_ = true;
  if (const QMKAudioFilePtr file = audioFile()) file->setStatus(QMKAudioFile::Modified);
}
