/*
 * Runs album-picture and lyric downloads through a VXBatchDownload, whose callbacks refer to files
 * by index into files_, a snapshot taken at start. Starting fills files_ and the matching item
 * list, opens the progress sheet and starts the batch. Each outcome is applied to its file and
 * failures are counted, and the finish callback closes the sheet and either reports failures or
 * posts a completion notice. The progress sheet's cancel notification reaches the batch only while
 * it runs.
 */
#include "library/VXDownloadController.h"

#include "library/LrcSelWndCtl.h"
#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "library/VXLoadingWndCtl.h"
#include "online/VXConfigManager.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"

namespace {
// With 25 failures, the alert names only the first 10, while failureCount_ still reaches 25.
constexpr int kReportedNames = 10;  // the report names the first failures only
}

VXDownloadController::VXDownloadController(MainWndController *main) : QObject(main), main_(main) {
  lyricChooser = [this](const QList<LRCSelectItem> &items, const QString &title,
                        const QString &artist) {
    return LrcSelWndCtl::choose(items, title, artist, main_);
  };
  // The fraction comes from the file's position in the current filtered list, not in files_. For
  // example, position 3 of 12 shows 0.25, and a file no longer in the list shows 0.
  download_.onStarting = [this](int i) {
    const QList<QMKAudioFilePtr> list = main_->filteredItems();
    const qsizetype at = list.indexOf(files_[i]);
    main_->loadWndCtl()->updateProgress(
        Localizer::format(QStringLiteral("Downloading \"%@\""), files_[i]->fileName()),
        list.isEmpty() || at < 0 ? 0.0 : double(at) / double(list.size()));
  };
  download_.onOutcome = [this](int i, const VXBatchDownload::Outcome &outcome) {
    // Index i is valid in files_ because the items handed to the batch were built from files_ in
    // the same order.
    const QMKAudioFilePtr &file = files_[i];
    // The artwork option is read at each outcome, not once at start.
    const int option = int(UserDefaults::standard().integerForKey("ArtWorkDownloadOptionsKey"));
    VXBatchDownload::apply(*file, kind_, outcome, option);
    // Only NotFound and Failed count as failures; any other status goes unreported.
    if (outcome.status == VXBatchDownload::Outcome::NotFound ||
        outcome.status == VXBatchDownload::Outcome::Failed) {
      if (failureCount_ < kReportedNames) failures_ << file->fileName();
      ++failureCount_;
    }
    // When the updated file is the one selected, the edit panel is refreshed so it shows the
    // downloaded values.
    if (file == main_->selectedItem()) main_->flushEditPanelWithItem(file);
  };
  download_.onFinished = [this](bool cancelled) { finished(cancelled); };
  NotificationCenter::defaultCenter().addObserver(
      this, VXLoadingPrgWndCanceledNotification,
      [this](const QString &, void *, const QVariantMap &) {
        // The progress sheet is shared, so its cancel is ignored unless this batch is running.
        if (!download_.isRunning()) return;
        bDownloadCanceled_ = true;
        download_.cancel();
      });
}

VXDownloadController::~VXDownloadController() = default;

void VXDownloadController::downloadArtworkForCurrent() {
  const QMKAudioFilePtr file = main_->selectedItem();
  if (!file) return;
  const VXBatchDownload::Item item = VXBatchDownload::Item::of(*file);
  // The fields are trimmed, so whitespace-only values count as missing and no download starts.
  if (item.artist.trimmed().isEmpty() || item.album.trimmed().isEmpty()) {
    Prompter::shared().ask(
        Localizer::tr(QStringLiteral(
            "The \"Artist\" and \"Album\" Field is required for downloading artwork!")),
        QString(), {Localizer::tr(QStringLiteral("OK"))}, Prompter::Alert::Style::Warning, main_);
    return;
  }
  startDownload(false, VXBatchDownload::Artwork);
}

void VXDownloadController::downloadLyricForCurrent() {
  const QMKAudioFilePtr file = main_->selectedItem();
  if (!file) return;
  const VXBatchDownload::Item item = VXBatchDownload::Item::of(*file);
  if (item.artist.trimmed().isEmpty() || item.title.trimmed().isEmpty()) {
    Prompter::shared().ask(
        Localizer::tr(QStringLiteral(
            "The \"Title\" and \"Artist\" Field is required for downloading lyric!")),
        QString(), {Localizer::tr(QStringLiteral("OK"))}, Prompter::Alert::Style::Warning, main_);
    return;
  }
  startDownload(false, VXBatchDownload::Lyrics);
}

void VXDownloadController::downloadArtworksForAll() {
  startDownload(true, VXBatchDownload::Artwork);
}

void VXDownloadController::downloadLyricsForAll() {
  startDownload(true, VXBatchDownload::Lyrics);
}

void VXDownloadController::startDownload(bool all, VXBatchDownload::Kind kind) {
  const QList<QMKAudioFilePtr> list = main_->filteredItems();
  // A start while a batch runs is dropped; it is not queued.
  if (list.isEmpty() || download_.isRunning()) return;
  // What was typed into the panes goes into the file first, so nothing typed is lost.
  main_->serializeEditPanelToItem();
  bDownloadCanceled_ = false;
  kind_ = kind;
  files_ = all ? list : QList<QMKAudioFilePtr>{main_->selectedItem()};
  // For a single-file download with nothing selected, files_ holds null, and the start returns
  // before the progress sheet opens.
  if (files_.contains(nullptr)) return;
  failures_.clear();
  failureCount_ = 0;
  QList<VXBatchDownload::Item> items;
  for (const QMKAudioFilePtr &f : files_) items << VXBatchDownload::Item::of(*f);
  // The chooser is copied at each start, so a lyricChooser replaced after construction is used.
  download_.chooser = lyricChooser;
  const QString what =
      kind == VXBatchDownload::Artwork ? QStringLiteral("Album covers") : QStringLiteral("Lyrics");
  main_->loadWndCtl()->startLoading(
      Localizer::tr(QStringLiteral("Downloading ")) + Localizer::tr(what) + QStringLiteral(" ..."),
      main_);
  download_.start(items, kind);
}

void VXDownloadController::finished(bool cancelled) {
  main_->loadWndCtl()->endLoading();
  // A cancel reported by the batch sets the flag even when the sheet's notification did not.
  if (cancelled) bDownloadCanceled_ = true;
  // The failure alert takes precedence: with any failure there is no completion notice, even when
  // the run was cancelled.
  if (!failures_.isEmpty()) {
    QString names;
    for (const QString &name : failures_) names += name + QLatin1Char('\n');
    Prompter::Alert alert;
    alert.style = Prompter::Alert::Style::Warning;
    alert.title = QString();
    alert.messageText =
        Localizer::trFormat(kind_ == VXBatchDownload::Artwork ? QStringLiteral("FailedAlbumImg")
                                                              : QStringLiteral("FailedGetLRC"),
                            names);
    alert.buttons = {Localizer::tr(QStringLiteral("OK"))};
    alert.parent = main_;
    Prompter::shared().runAlert(alert);
  } else if (!bDownloadCanceled_) {
    main_->postBottomNotification(Localizer::tr(QStringLiteral("DownloadAllDone")));
    bDownloadCanceled_ = true;
  }
  // files_ is cleared only here, so callback indexes stay valid for the whole run.
  files_.clear();
  if (main_->selectedItem()) main_->flushMainButtonState(main_->selectedItem());
}
