#pragma once

#include <QDialog>

#include "tagmodel/QMKAudioFile.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the custom tag input asks of the pane that opened it.
class VXInputCustomTagDelegate {
 public:
  virtual ~VXInputCustomTagDelegate() = default;
  virtual QMKAudioFilePtr inputCustomTagCtlCurrentAudioFile() const = 0;
  // type: 0 plain text, 1 web link.
  virtual void inputCtlDidFinish(const QString &key, const QString &value, int type) = 0;
  virtual void inputDidCancel() = 0;
};

// The small window in which a custom tag is added or changed: key, multi-line value and
// type. Done refuses, with an alert, a key that is empty, names a standard field of the
// file's tag, or cannot be stored in it; the window then stays open.
class VXInputCustomTagViewCtl : public QDialog {
  Q_OBJECT
 public:
  explicit VXInputCustomTagViewCtl(VXInputCustomTagDelegate *delegate, QWidget *parent = nullptr);

  // Fills key and value; the type can be chosen only for files tagged with ID3v2.
  void setTagKey(const QString &key, const QString &value);
  void setTagType(int index);
  void setTagKeyEditable(bool editable);
  bool isMP3File() const;
  static QUrl helpURL();

  QLineEdit *lblTagKey() const { return lblTagKey_; }
  QPlainTextEdit *txtViewValue() const { return txtViewValue_; }
  QComboBox *pbtnType() const { return pbtnType_; }
  QPushButton *btnDone() const { return btnDone_; }

 public slots:
  void doneClicked();
  void cancelClicked();
  void helpClicked();

 protected:
  void reject() override;  // Escape and the window's close: cancel

 private:
  VXInputCustomTagDelegate *delegate_;
  QLineEdit *lblTagKey_ = nullptr;
  QPlainTextEdit *txtViewValue_ = nullptr;
  QComboBox *pbtnType_ = nullptr;
  QPushButton *btnDone_ = nullptr;
};
