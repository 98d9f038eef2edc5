#pragma once

#include <QDialog>

#include "editing/engine/VXFileNameToTagParser.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class VXEditorHost;

// The file-name-to-tags sheet: a pattern of field keys and separators, the values it takes
// from the shown file's name, and Save, which sets them in that file or in every file of the
// current list (in memory; the normal save writes them).
class VXFileNameToTagWndCtlV1 : public QDialog {
  Q_OBJECT
 public:
  static const QString LastPatternKey;  // "VX_LAST_FILE_NAME_FMT_TOKEN"

  explicit VXFileNameToTagWndCtlV1(VXEditorHost *host, QWidget *parent = nullptr);

  void flushWithAudioItem(const QMKAudioFilePtr &file);
  void flushPreview();
  // Applies the pattern to one file; false when no row was usable.
  bool updateAudioFile(const QMKAudioFilePtr &file, const QString &pattern);

  QMKAudioFilePtr audioFile() const { return audioFile_; }
  const QList<VXFileNameTagObj> &aryItems() const { return aryItems_; }
  QLineEdit *tokenNameFmt() const { return tokenNameFmt_; }
  QTableWidget *previewTable() const { return table_; }
  QCheckBox *btnCheckAll() const { return btnCheckAll_; }
  QLabel *fileNameLabel() const { return lblFileName_; }

 public slots:
  void controlTextDidChange();
  void saveClicked();
  void cancelClicked();
  void prevClicked();
  void nextClicked();
  void helpClicked();

 private:
  VXEditorHost *host_;
  QMKAudioFilePtr audioFile_;
  QList<VXFileNameTagObj> aryItems_;
  QLabel *lblFileName_;
  QLineEdit *tokenNameFmt_;
  QLineEdit *tokenElements_;
  QTableWidget *table_;
  QCheckBox *btnCheckAll_;
};
