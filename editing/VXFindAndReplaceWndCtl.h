#pragma once

#include <QDialog>

#include "tagmodel/QMKAudioFile.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class VXEditorHost;
class VXTagsSelectorWndCtl;

// The find-and-replace sheet: search and replacement texts, the case and regular-expression
// boxes, the scope (all tags, or the groups chosen in the tag chooser) and whether the whole
// current list is changed. Changes go into the file objects (VXFindReplace), which are
// marked modified; the normal save writes them.
class VXFindAndReplaceWndCtl : public QDialog {
  Q_OBJECT
 public:
  explicit VXFindAndReplaceWndCtl(VXEditorHost *host, QWidget *parent = nullptr);

  // One file with the sheet's scope; the changed entries.
  QMap<QString, QString> applyFindReplaceToFile(QMKAudioFile &file, bool caseInsensitive,
                                                bool userRegular, const QString &srcStr,
                                                const QString &destStr);
  static QString getTitleWithTagsValue(quint32 value);

  int whereType() const { return whereType_; }
  quint32 specifyTagsValue() const { return specifyTagsValue_; }
  QLineEdit *lblFind() const { return lblFind_; }
  QLineEdit *lblReplace() const { return lblReplace_; }
  QCheckBox *chkCaseInsensitive() const { return chkCaseInsensitive_; }
  QCheckBox *chkUseRegular() const { return chkUseRegular_; }
  QCheckBox *chkApplyAll() const { return chkApplyAll_; }
  QComboBox *pbtnWhere() const { return pbtnWhere_; }
  VXTagsSelectorWndCtl *tagsSelector() const { return tagsSelector_; }

 public slots:
  void findReplaceClicked();
  void cancelClicked();
  void pbtnWhereClicked(int index);

 private:
  VXEditorHost *host_;
  QLineEdit *lblFind_;
  QLineEdit *lblReplace_;
  QCheckBox *chkCaseInsensitive_;
  QCheckBox *chkUseRegular_;
  QCheckBox *chkApplyAll_;
  QComboBox *pbtnWhere_;
  VXTagsSelectorWndCtl *tagsSelector_ = nullptr;
  int whereType_ = 0;
  quint32 specifyTagsValue_ = 0;
};
