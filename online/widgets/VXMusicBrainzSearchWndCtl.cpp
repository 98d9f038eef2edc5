/*
 * Runs the MusicBrainz dialog for the data source's selected audio file. A search takes the title,
 * artist and album fields to VXMusicBrainzClient::search. With several recordings a selector picks
 * one; with exactly one it is used directly. getReleaseWithRecording then looks up the recording's
 * first release and fetches its cover at the same time. The release fills the track tree, and the
 * selected track's values fill the field table beside the file's own values. Each request captures
 * generation_ as it was when sent, and every callback drops its answer once a new search or Done
 * has raised it.
 */
#include "online/widgets/VXMusicBrainzSearchWndCtl.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "compnents/Shared/GlobalFun.h"
#include "online/VXMBKeyTypes.h"
#include "online/VXMBQuery.h"
#include "online/VXMBSaveToLocal.h"
#include "online/VXMBTexts.h"
#include "online/VXMusicBrainzClient.h"
#include "online/VXMusicBrainzCoverArtFetcher.h"
#include "online/VXOnlineLog.h"
#include "online/widgets/VXMBCoverImageView.h"
#include "online/widgets/VXMusicBrainzTrackSelectorWndCtl.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"

namespace {

// Only the count of these names is used, for the column counts.
const QStringList kTreeColumns = {"index", "artist", "title", "length", "image"};
const QStringList kTableColumns = {"key", "originvalue", "mbvalue"};
constexpr int kRowRole = Qt::UserRole + 1;  // the row number of a tree item, all expanded

// Posted after Save to Local so the editor panes show the new values.
const QString kRefreshPanesNotification =
    QStringLiteral("VXTagsEditorViewCtlRefreshViewNotification");

// Integer division drops the milliseconds first. For example, 215999 ms gives 215 seconds.
QString timeString(qint64 ms) {
  return GlobalFun::getTimeStringBySecond(double(ms / 1000));
}

// Pads to two digits, so 3 gives "03"; wider numbers, such as 123, are kept whole.
QString twoDigits(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

VXMusicBrainzSearchWndCtl::VXMusicBrainzSearchWndCtl(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VXMusicBrainzSearchWndCtl"));
  setWindowTitle(Localizer::tr(QStringLiteral("MusicBrainz")));
  setWindowModality(Qt::WindowModal);
  // The fetcher keeps this as its request context and is owned here, deleted in the destructor.
  coverArtFetcher_ = new VXMusicBrainzCoverArtFetcher(this);
  buildLayout();
  clearDataCache();
}

// Requests are cancelled before the fetcher is deleted, since cancelRequests still uses it.
VXMusicBrainzSearchWndCtl::~VXMusicBrainzSearchWndCtl() {
  cancelRequests();
  delete coverArtFetcher_;
}

void VXMusicBrainzSearchWndCtl::buildLayout() {
  txtTitle_ = new QLineEdit(this);
  txtArtist_ = new QLineEdit(this);
  txtAlbum_ = new QLineEdit(this);
  auto *btnSearch = new QPushButton(Localizer::tr(QStringLiteral("New Search")), this);
  connect(btnSearch, &QPushButton::clicked, this, &VXMusicBrainzSearchWndCtl::newSearchClicked);
  // Return in any of the three fields starts a search, the same as the button.
  for (QLineEdit *field : {txtTitle_, txtArtist_, txtAlbum_})
    connect(field, &QLineEdit::returnPressed, this, &VXMusicBrainzSearchWndCtl::newSearchClicked);

  auto *terms = new QGridLayout;
  terms->addWidget(new QLabel(Localizer::tr(QStringLiteral("Track title")), this), 0, 0);
  terms->addWidget(txtTitle_, 0, 1);
  terms->addWidget(new QLabel(Localizer::tr(QStringLiteral("Artist")), this), 0, 2);
  terms->addWidget(txtArtist_, 0, 3);
  terms->addWidget(new QLabel(Localizer::tr(QStringLiteral("Album")), this), 0, 4);
  terms->addWidget(txtAlbum_, 0, 5);
  terms->addWidget(btnSearch, 0, 6);

  lblCurrentFile_ = new QLabel(this);
  lblStatus_ = new QLabel(this);
  lblStatus_->setWordWrap(true);
  prgStatus_ = new QProgressBar(this);
  // A 0..0 range makes the bar a busy indicator without a value.
  prgStatus_->setRange(0, 0);
  prgStatus_->setMaximumWidth(80);
  prgStatus_->hide();
  auto *statusRow = new QHBoxLayout;
  statusRow->addWidget(prgStatus_);
  statusRow->addWidget(lblStatus_, 1);

  tree_ = new QTreeWidget(this);
  tree_->setColumnCount(int(kTreeColumns.size()));
  tree_->setHeaderLabels({"#", Localizer::tr(QStringLiteral("Artist")),
                          Localizer::tr(QStringLiteral("Title")),
                          Localizer::tr(QStringLiteral("Length")), QString()});
  tree_->setMinimumWidth(240);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this,
          &VXMusicBrainzSearchWndCtl::reloadFieldTable);

  // One row per key type exists from the start; reloadFieldTable fills the cells.
  table_ = new QTableWidget(VXMBKeyTypes::kCount, int(kTableColumns.size()), this);
  table_->setHorizontalHeaderLabels({Localizer::tr(QStringLiteral("Field")),
                                     Localizer::tr(QStringLiteral("Local Value")),
                                     Localizer::tr(QStringLiteral("MusicBrainz Value"))});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumWidth(300);

  imgCover_ = new VXMBCoverImageView(this);
  pbtnImgSize_ = new QComboBox(this);
  pbtnImgSize_->addItems({Localizer::tr(QStringLiteral("small image(250*250)")),
                          Localizer::tr(QStringLiteral("large image(500*500)"))});
  // activated fires only on a user's choice, so setCurrentIndex in prepareForNewSearch loads
  // nothing.
  connect(pbtnImgSize_, &QComboBox::activated, this,
          &VXMusicBrainzSearchWndCtl::pbtnImgSizeClicked);
  lblCoverStatus_ = new QLabel(this);
  lblCoverStatus_->setWordWrap(true);
  prgCoverStatus_ = new QProgressBar(this);
  prgCoverStatus_->setRange(0, 0);
  prgCoverStatus_->setMaximumWidth(60);
  auto *coverStatus = new QHBoxLayout;
  coverStatus->addWidget(prgCoverStatus_);
  coverStatus->addWidget(lblCoverStatus_, 1);

  auto *right = new QWidget(this);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(table_, 1);
  auto *coverRow = new QHBoxLayout;
  coverRow->addWidget(imgCover_);
  auto *coverSide = new QVBoxLayout;
  coverSide->addWidget(pbtnImgSize_);
  coverSide->addLayout(coverStatus);
  coverSide->addStretch();
  coverRow->addLayout(coverSide, 1);
  rightLayout->addLayout(coverRow);
  right->setMinimumWidth(300);

  splitter_ = new QSplitter(this);
  splitter_->addWidget(tree_);
  splitter_->addWidget(right);
  // Neither side can be collapsed, so the tree and the table stay reachable.
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(1, 1);

  btnPrev_ = new QPushButton(Localizer::tr(QStringLiteral("Previous")), this);
  btnNext_ = new QPushButton(Localizer::tr(QStringLiteral("Next")), this);
  auto *btnView = new QPushButton(Localizer::tr(QStringLiteral("View on MusicBrainz")), this);
  auto *btnSave = new QPushButton(Localizer::tr(QStringLiteral("Save to Local")), this);
  auto *btnDone = new QPushButton(Localizer::tr(QStringLiteral("Done")), this);
  connect(btnPrev_, &QPushButton::clicked, this, &VXMusicBrainzSearchWndCtl::previousClicked);
  connect(btnNext_, &QPushButton::clicked, this, &VXMusicBrainzSearchWndCtl::nextClicked);
  connect(btnView, &QPushButton::clicked, this, &VXMusicBrainzSearchWndCtl::viewMBClicked);
  connect(btnSave, &QPushButton::clicked, this, &VXMusicBrainzSearchWndCtl::saveLocalClicked);
  connect(btnDone, &QPushButton::clicked, this, &VXMusicBrainzSearchWndCtl::doneClicked);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnPrev_);
  buttons->addWidget(btnNext_);
  buttons->addStretch();
  buttons->addWidget(btnView);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnDone);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(terms);
  layout->addWidget(lblCurrentFile_);
  layout->addLayout(statusRow);
  layout->addWidget(splitter_, 1);
  layout->addLayout(buttons);
  resize(980, 620);
}

// Null without a data source. The const_cast is there because the data source takes a non-const
// dialog.
QMKAudioFilePtr VXMusicBrainzSearchWndCtl::currentFile() const {
  return dataSource_ ? dataSource_->mbSearchWndCtlGetSelectedAudioFile(
                           const_cast<VXMusicBrainzSearchWndCtl *>(this))
                     : nullptr;
}

// With no selected file every field and the file name are emptied; values pass through the
// encoding conversion before they are shown.
void VXMusicBrainzSearchWndCtl::flushPanelWithSelectinChanged() {
  const QMKAudioFilePtr file = currentFile();
  const auto shown = [](const QString &v) { return QMKAudioFile::convertStringToGEncoding(v); };
  txtAlbum_->setText(file ? shown(file->album()) : QString());
  txtArtist_->setText(file ? shown(file->artist()) : QString());
  txtTitle_->setText(file ? shown(file->title()) : QString());
  lblCurrentFile_->setText(Localizer::format(QStringLiteral("Searching \"%@\" from MusicBrainZ."),
                                             file ? shown(file->fileName()) : QString()));
}

QString VXMusicBrainzSearchWndCtl::getQueryString() const {
  return VXMBQuery::build(txtTitle_->text(), txtArtist_->text(), txtAlbum_->text());
}

// Cancelling does not raise generation_; callers that must also ignore answers already delivered
// raise it themselves.
void VXMusicBrainzSearchWndCtl::cancelRequests() {
  if (searchRequest_) searchRequest_->cancel();
  if (lookupRequest_) lookupRequest_->cancel();
  searchRequest_.reset();
  lookupRequest_.reset();
  if (coverArtFetcher_) coverArtFetcher_->cancel();
}

void VXMusicBrainzSearchWndCtl::clearDataCache() {
  metaData_.reset();
  dicMetaData_.clear();
  curCoverArtItem_.reset();
  defaultRow_ = -1;
}

// The generation is raised before anything else, so any callback run from here on sees a stale
// gen. With metaData_ cleared, reloadTree empties the tree and the table shows local values with
// an empty MusicBrainz column.
void VXMusicBrainzSearchWndCtl::prepareForNewSearch() {
  // Answers of what was asked before belong to another search.
  ++generation_;
  cancelRequests();
  clearDataCache();
  reloadTree();
  reloadFieldTable();
  imgCover_->showPlaceholder();
  pbtnImgSize_->setCurrentIndex(0);
  pbtnImgSize_->hide();
  showCoverArtLoading(false, QString(), false);
}

bool VXMusicBrainzSearchWndCtl::checkQueryString() {
  // The text is not trimmed, so a field holding only spaces lets the search go ahead.
  if (!txtTitle_->text().isEmpty() || !txtArtist_->text().isEmpty() || !txtAlbum_->text().isEmpty())
    return true;
  promptErrorWithTitle(Localizer::tr(VXMBTexts::kFieldsRequired), QString());
  return false;
}

void VXMusicBrainzSearchWndCtl::startNewSearch() {
  // Clearing comes before the check, so even a refused empty search drops the previous results.
  prepareForNewSearch();
  if (!checkQueryString()) return;
  // Previous and Next stay disabled until this search's answer arrives; a superseded answer leaves
  // them to the newer search.
  btnNext_->setEnabled(false);
  btnPrev_->setEnabled(false);
  const QString query = getQueryString();
  showLoading(true, VXMBTexts::searching(query), false);
  const quint64 gen = generation_;
  searchRequest_ = VXMusicBrainzClient::search(
      query, this, [this, gen](const VXMBSearchAnswer *answer, const QMKError &error) {
        if (gen != generation_) return;
        searchRequest_.reset();
        btnNext_->setEnabled(true);
        btnPrev_->setEnabled(true);
        if (!answer) {
          showLoading(false, VXMBTexts::searchFailed(error), false);
          return;
        }
        // The count line is replaced at once below when there are no recordings.
        showLoading(false, VXMBTexts::found(answer->recordings.size()), false);
        if (answer->recordings.isEmpty()) {
          showLoading(false, Localizer::tr(VXMBTexts::kNoResult), true);
        } else if (answer->recordings.size() == 1) {
          getReleaseWithRecording(answer->recordings.first());
        } else {
          if (!selWndCtl_) selWndCtl_ = new VXMusicBrainzTrackSelectorWndCtl(this);
          selWndCtl_->beginWithData(*answer, [this, gen](const std::optional<VXMBRecording> &r) {
            if (r && gen == generation_) getReleaseWithRecording(*r);
          });
        }
      });
}

void VXMusicBrainzSearchWndCtl::getReleaseWithRecording(const VXMBRecording &recording) {
  // A recording without releases ends here, leaving the status at the count line; otherwise only
  // its first release is used.
  if (recording.releases.isEmpty()) return;
  const QString releaseId = recording.releases.first().id;
  showLoading(true, Localizer::tr(VXMBTexts::kDownloadingAlbum), false);
  const quint64 gen = generation_;
  lookupRequest_ = VXMusicBrainzClient::lookupRelease(
      releaseId, this, [this, gen](const VXMBRelease *release, const QMKError &error) {
        if (gen != generation_) return;
        lookupRequest_.reset();
        if (!release) {
          // Said in the main line too: the cover-art line alone hid that nothing loaded.
          showLoading(false, VXMBTexts::albumFailed(error), true);
          showCoverArtLoading(true, Localizer::tr(VXMBTexts::kCoverFailed), true);
          return;
        }
        showLoading(false, Localizer::tr(VXMBTexts::kAlbumLoaded), false);
        // metaData_ is set before reloadTree, which builds the tree from it.
        metaData_ = *release;
        const QMKAudioFilePtr file = currentFile();
        const auto shown = [](const QString &v) {
          return QMKAudioFile::convertStringToGEncoding(v);
        };
        // The file's title and artist go to VXMBTrackValues, which supplies the values per
        // recording id and the default row (-1 selects nothing).
        const VXMBTrackValues values =
            VXMBTrackValues::build(*release, file ? shown(file->title()) : QString(),
                                   file ? shown(file->artist()) : QString());
        dicMetaData_ = values.byRecordingId;
        defaultRow_ = values.defaultRow;
        reloadTree();
        // Only the first medium is opened; selectRow opens the default row's medium if that is
        // another one.
        if (QTreeWidgetItem *first = tree_->topLevelItem(0)) first->setExpanded(true);
        if (defaultRow_ >= 0) selectRow(defaultRow_);
      });

  showCoverArtLoading(true, Localizer::tr(VXMBTexts::kLoadingCover), false);
  coverArtFetcher_->fetchImageWithReleaseID(
      releaseId, [this, gen](const QString &id, const std::optional<VXMBCoverArtItem> &item,
                             const QMKError &error) {
        // The fetcher drops superseded answers; the id check covers a release asked for
        // again under a newer search.
        if (gen != generation_ || (metaData_ && metaData_->id != id)) return;
        curCoverArtItem_ = item;
        // The small thumbnail is shown first; a failed fetch passes an empty address, which leaves
        // the placeholder.
        imgCover_->loadURL(item ? item->smallThumbnail : QString());
        refreshImgsizePbtn();
        if (item)
          showCoverArtLoading(false, QString(), false);
        else {
          qCDebug(lcOnline) << "cover art of" << id << "failed:" << error.message;
          showCoverArtLoading(true, Localizer::tr(VXMBTexts::kCoverFailed), true);
        }
      });
}

void VXMusicBrainzSearchWndCtl::reloadTree() {
  tree_->clear();
  if (!metaData_) return;
  const VXMBRelease &r = *metaData_;
  const QIcon discIcon = style()->standardIcon(QStyle::SP_DriveCDIcon);
  const QIcon trackIcon = style()->standardIcon(QStyle::SP_MediaPlay);
  const QString releaseArtist = VXMBNames::creditNames(r.artistCredit);
  // Rows count mediums and tracks together, in tree order. For example, a medium with two tracks
  // takes rows 0, 1 and 2, and the next medium starts at 3.
  int row = 0;
  for (const VXMBMedium &m : r.media) {
    qint64 total = 0;
    // A medium's length is the sum of its tracks' lengths.
    for (const VXMBTrack &t : m.tracks) total += t.lengthMs;
    auto *medium = new QTreeWidgetItem(
        QStringList{twoDigits(m.position), releaseArtist, r.title, timeString(total), QString()});
    medium->setIcon(4, discIcon);
    // Mediums are enabled but not selectable, so only track rows can be selected.
    medium->setFlags(Qt::ItemIsEnabled);
    medium->setData(0, kRowRole, row++);
    tree_->addTopLevelItem(medium);
    for (const VXMBTrack &t : m.tracks) {
      auto *track = new QTreeWidgetItem(
          QStringList{twoDigits(t.position), VXMBNames::creditNames(t.recording.artistCredit),
                      t.recording.title, timeString(t.lengthMs), QString()});
      track->setIcon(4, trackIcon);
      track->setData(0, kRowRole, row++);
      medium->addChild(track);
    }
  }
}

void VXMusicBrainzSearchWndCtl::selectRow(int row) {
  // Only track items are searched; a row with no match leaves the selection unchanged.
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem *medium = tree_->topLevelItem(i);
    for (int j = 0; j < medium->childCount(); ++j) {
      QTreeWidgetItem *track = medium->child(j);
      if (track->data(0, kRowRole).toInt() != row) continue;
      // A default row inside a collapsed medium is shown by opening that medium.
      medium->setExpanded(true);
      tree_->setCurrentItem(track);
      tree_->scrollToItem(track);
      return;
    }
  }
}

const VXMBTrack *VXMusicBrainzSearchWndCtl::getSelectedTrack() const {
  if (!metaData_) return nullptr;
  const QList<QTreeWidgetItem *> selected = tree_->selectedItems();
  // Nothing selected, or a top-level medium item (no parent), gives no track.
  if (selected.isEmpty() || !selected.first()->parent()) return nullptr;
  return VXMBTrackValues::trackAtRow(*metaData_, selected.first()->data(0, kRowRole).toInt());
}

// Runs on every selection change. For each key type it puts the field name, the file's value
// (custom tags or read info), and the selected track's value, which is empty when no track is
// selected.
void VXMusicBrainzSearchWndCtl::reloadFieldTable() {
  const QMKAudioFilePtr file = currentFile();
  const VXMBTrack *track = getSelectedTrack();
  const VXMBTrackValues::Values values =
      track ? dicMetaData_.value(track->recording.id) : VXMBTrackValues::Values();
  for (int type = 0; type < VXMBKeyTypes::kCount; ++type) {
    const QString key = VXMBKeyTypes::fieldKey(type);
    QString origin;
    if (file)
      origin = VXMBKeyTypes::isCustom(type) ? file->dicCustomTags().value(key)
                                            : file->dicReadInfo().text(key);
    const QString cells[] = {Localizer::tr(VXMBKeyTypes::displayName(type)),
                             QMKAudioFile::convertStringToGEncoding(origin), values.value(type)};
    for (int c = 0; c < 3; ++c) {
      QTableWidgetItem *item = table_->item(type, c);
      // Items are created on the first fill and reused afterwards.
      if (!item) table_->setItem(type, c, item = new QTableWidgetItem);
      item->setText(cells[c]);
    }
  }
}

void VXMusicBrainzSearchWndCtl::refreshImgsizePbtn() {
  // The size choice is offered only when both thumbnail addresses are present.
  const bool both = curCoverArtItem_ && !curCoverArtItem_->smallThumbnail.isEmpty() &&
                    !curCoverArtItem_->largeThumbnail.isEmpty();
  pbtnImgSize_->setVisible(both);
}

void VXMusicBrainzSearchWndCtl::pbtnImgSizeClicked(int index) {
  if (!curCoverArtItem_) return;
  const QString address =
      index == 0 ? curCoverArtItem_->smallThumbnail : curCoverArtItem_->largeThumbnail;
  // An empty address is ignored, so the picture already shown stays.
  if (!address.isEmpty()) imgCover_->loadURL(address);
}

void VXMusicBrainzSearchWndCtl::saveLocalClicked() {
  const VXMBTrack *track = getSelectedTrack();
  if (!track) {
    promptErrorWithTitle(Localizer::tr(VXMBTexts::kNoTrackSelected), QString());
    return;
  }
  const QMKAudioFilePtr file = currentFile();
  if (!file) return;
  // What the user typed in the panes reaches the file first; the values go on top.
  if (dataSource_) dataSource_->mbSearchWndCtlCommitPendingEdits(this);
  // The cover is written only when a picture actually loaded; the placeholder gives no cover.
  const Artwork cover = imgCover_->isPlaceholder() ? Artwork() : imgCover_->picture();
  VXMBSaveToLocal::apply(*file, dicMetaData_.value(track->recording.id),
                         cover.isNull() ? nullptr : &cover);
  reloadFieldTable();
  // The notification makes the editor panes show the newly written values.
  NotificationCenter::defaultCenter().post(kRefreshPanesNotification);
}

void VXMusicBrainzSearchWndCtl::viewMBClicked() {
  const VXMBTrack *track = getSelectedTrack();
  if (!track) return;
  // The recording id is percent-encoded; the page host is fixed and does not follow the
  // musicBrainzBase setting.
  Desktop::shared().openURL(
      QUrl(QStringLiteral("https://musicbrainz.org/recording/") +
           QString::fromLatin1(QUrl::toPercentEncoding(track->recording.id))));
}

void VXMusicBrainzSearchWndCtl::newSearchClicked() {
  startNewSearch();
}

void VXMusicBrainzSearchWndCtl::nextClicked() {
  if (delegate_) delegate_->mbSearchWndCtlDidClickNext(this);
}

void VXMusicBrainzSearchWndCtl::previousClicked() {
  if (delegate_) delegate_->mbSearchWndCtlDidClickPrev(this);
}

void VXMusicBrainzSearchWndCtl::doneClicked() {
  // Raising the generation drops answers already on their way as well as the cancelled ones.
  ++generation_;
  cancelRequests();
  hide();
  accept();
}

void VXMusicBrainzSearchWndCtl::showLoading(bool loading, const QString &text, bool isError) {
  prgStatus_->setVisible(loading);
  lblStatus_->setText(text);
  // statusError_ remembers whether the current status line is an error.
  statusError_ = isError;
  lblStatus_->setStyleSheet(isError ? QStringLiteral("color: red;") : QString());
}

void VXMusicBrainzSearchWndCtl::showCoverArtLoading(bool show, const QString &text, bool isError) {
  if (!show) {
    lblCoverStatus_->hide();
    prgCoverStatus_->hide();
    lblCoverStatus_->clear();
    return;
  }
  lblCoverStatus_->show();
  lblCoverStatus_->setText(text);
  lblCoverStatus_->setStyleSheet(isError ? QStringLiteral("color: red;") : QString());
  // The progress indicator shows only while loading; an error line shows without it.
  prgCoverStatus_->setVisible(!isError);
}

void VXMusicBrainzSearchWndCtl::promptErrorWithTitle(const QString &title,
                                                     const QString &subTitle) {
  // The alert runs later from the main-thread queue; the QPointer turns null if the dialog is gone
  // by then, and the alert then has no parent.
  QPointer<VXMusicBrainzSearchWndCtl> self(this);
  MainThread::post([self, title, subTitle] {
    Prompter::Alert alert;
    alert.style = Prompter::Alert::Style::Warning;
    alert.messageText = title;
    alert.informativeText = subTitle;
    alert.buttons = {QStringLiteral("OK")};
    alert.parent = self;
    Prompter::shared().runAlert(alert);
  });
}

// These accessors read back what the widgets show. isHidden reflects only an explicit hide, so the
// answers hold even while the dialog itself is not on screen.
QString VXMusicBrainzSearchWndCtl::currentFileText() const {
  return lblCurrentFile_->text();
}
QString VXMusicBrainzSearchWndCtl::statusText() const {
  return lblStatus_->text();
}
bool VXMusicBrainzSearchWndCtl::isBusy() const {
  return !prgStatus_->isHidden();
}
QString VXMusicBrainzSearchWndCtl::coverArtStatusText() const {
  return lblCoverStatus_->text();
}
bool VXMusicBrainzSearchWndCtl::coverArtStatusVisible() const {
  return !lblCoverStatus_->isHidden();
}
bool VXMusicBrainzSearchWndCtl::isCoverArtBusy() const {
  return !prgCoverStatus_->isHidden();
}
