#pragma once

#include <QMap>

#include "editing/VXBaseTabItemViewCtl.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class VXCoverThumbnailView;

// The main editor pane: title, artist, album, genre, publisher, copyright, comment, date,
// BPM, release time, track and disc numbers, grouping, album artist and composer, each with
// an "Apply to all" box; track auto-numbering and titles taken from file names.
class VXEditorViewController : public VXBaseTabItemViewCtl {
  Q_OBJECT
 public:
  enum class Field {
    Title,
    Artist,
    Album,
    Genre,
    Publisher,
    Copyright,
    Comment,
    Date,
    BPM,
    ReleaseTime,
    TrackNumber,
    TotalTracks,
    DiscNumber,
    DiscTotal,
    Grouping,
    AlbumArtist,
    Composer,
  };

  explicit VXEditorViewController(QWidget *parent = nullptr);
  ~VXEditorViewController() override;

  // --- base protocol ---
  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void refreshViewCtl() override;
  void serializeToAudioItem() override;
  VXApplyAllItems getApplyAllItems() override;
  void somethingAfterSave() override;

  // --- track and disc numbers ---
  void flushTrackNumber();
  void flushDiscNumber();
  void saveTrackNumber();
  void saveDiscNumber();
  static QString getNumberFmt();
  // "3/12" -> {"3", "12"}; "0/12" -> {"", "12"}; "1/2/3" -> {"", ""}.
  static QPair<QString, QString> splitNumber(const QString &value);
  // The stored form of a number and a total: "05", "05/12", "/12" or "". A non-negative
  // autoNumber replaces the number (auto-numbering) when one is given.
  static QString composeNumber(const QString &number, const QString &total, int autoNumber = -1);

  // --- check boxes and fields ---
  void unCheckAllButtons();
  void setChkBtnEnabled(bool enabled);
  void flushInterfaceChkButtons();
  void refreshUseFlnChkState();
  void clearEdittingFields();

  // --- widgets ---
  // The text field of a field (for the two combo boxes, their line edit).
  QLineEdit *lineEdit(Field field) const;
  // The "Apply to all" box of a row (TotalTracks for the track row, DiscNumber for the disc
  // row); null for the fields without one.
  QCheckBox *applyAllChk(Field field) const;
  QList<QCheckBox *> applyAllChks() const;
  QCheckBox *useFileNameChk() const { return chkUseFileName_; }
  QComboBox *genreCombo() const { return cmbGenre_; }
  QComboBox *trackCombo() const { return cmbTrack_; }
  // The first picture of the file, beside the fields.
  VXCoverThumbnailView *coverView() const { return imgCover_; }
  // Text of a field as shown.
  QString text(Field field) const;

 public slots:
  // Observer of the custom-list change notification: refills the genre list on "genre".
  void listItemsChanged(const QVariantMap &userInfo);
  void useFileNameDown();
  void increaseTrackDown();
  // Editing events: a field's text changed by the user, a list pick, a list closing.
  void controlTextDidChange(QWidget *control);
  void comboBoxSelectionDidChange(QComboBox *combo);
  void comboBoxWillDismiss(QComboBox *combo);

 private:
  struct TextRow {
    Field field;
    QString key;
    bool converted;  // shown through the legacy-encoding display conversion
  };
  static const QList<TextRow> &textRows();
  void buildUi();
  void fillGenreList();
  void markModified();
  QString fieldText(Field field) const;
  QWidget *control(Field field) const;
  QString selectedFileBaseName() const;

  QMap<Field, QLineEdit *> edits_;
  QMap<Field, QCheckBox *> chks_;
  QComboBox *cmbGenre_ = nullptr;
  QComboBox *cmbTrack_ = nullptr;
  QCheckBox *chkUseFileName_ = nullptr;
  VXCoverThumbnailView *imgCover_ = nullptr;
  bool dismissFlushScheduled_ = false;
};
