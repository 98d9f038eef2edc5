#pragma once

#include "editing/VXArtworkThumbnails.h"
#include "editing/VXBaseTabItemViewCtl.h"

class QLabel;

// The file-information pane: a short summary of the shown file's tags and the facts of the
// file on disk (size, tag kinds, kind, bit rate, sample rate, channels, dates, first
// picture, path). It edits nothing; every showing reads the file's attributes again.
class VXSummaryViewController : public VXBaseTabItemViewCtl {
  Q_OBJECT
 public:
  // Side of the square the picture is fitted into.
  static constexpr int kPictureSide = 160;

  explicit VXSummaryViewController(QWidget *parent = nullptr);

  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void refreshViewCtl() override;

  // The tag kinds of file with the ID3v2 version: "ID3V1,ID3V2.3.0,APE"; "" for none.
  static QString getTagTypeAndVersion(const QMKAudioFile &file);
  // A file size as decimal megabytes: "5.24 MB".
  static QString sizeText(qint64 bytes);

  QLabel *lblSummary() const { return lblSummary_; }
  QLabel *lblTagVer() const { return lblTagVer_; }
  QLabel *lblKind() const { return lblKind_; }
  QLabel *lblSize() const { return lblSize_; }
  QLabel *lblBitrate() const { return lblBitrate_; }
  QLabel *lblSamplerate() const { return lblSamplerate_; }
  QLabel *lblDateCreated() const { return lblDateCreated_; }
  QLabel *lblDateModifield() const { return lblDateModifield_; }
  QLabel *lblChannels() const { return lblChannels_; }
  QLabel *lblFilePath() const { return lblFilePath_; }
  QLabel *imgView() const { return imgView_; }

 public slots:
  // Shows the shown file selected in the file manager.
  void revealFinderDown();

 private:
  void buildUi();

  QLabel *lblSummary_ = nullptr;
  QLabel *lblTagVer_ = nullptr;
  QLabel *lblKind_ = nullptr;
  QLabel *lblSize_ = nullptr;
  QLabel *lblBitrate_ = nullptr;
  QLabel *lblSamplerate_ = nullptr;
  QLabel *lblDateCreated_ = nullptr;
  QLabel *lblDateModifield_ = nullptr;
  QLabel *lblChannels_ = nullptr;
  QLabel *lblFilePath_ = nullptr;
  QLabel *imgView_ = nullptr;
  // The picture of the file shown last; a picture that arrives for an earlier one is
  // dropped.
  VXArtworkThumbnails::Ticket pictureTicket_;
};
