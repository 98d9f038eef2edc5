#pragma once

#include <QMap>

#include "editing/VXBaseTabItemViewCtl.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;

// A pane of plain field rows, each with an "Apply to all" box: the additional and advanced
// tag panes. Every row edits one field key. The pane writes all its fields at once
// (forceSerializeToAudioItem), and collects its apply-to-all records only after that
// write, so each record carries the value now stored in the file.
class VXTagFieldsPane : public VXBaseTabItemViewCtl {
  Q_OBJECT
 public:
  enum class Kind {
    Text,       // one-line text
    MultiLine,  // multi-line text: an edit only marks the file modified
    Combo,      // editable combo box; a list pick only marks the file modified
    Check,      // flag: on when the stored text reads as true; stores "1" or ""
    Rating,     // star pop-up, stored in the file's own rating scale
  };
  struct Row {
    QString key;
    const char *label;
    Kind kind;
    bool converted;  // shown through the legacy-encoding display conversion
  };

  // --- base protocol ---
  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void refreshViewCtl() override;
  void serializeToAudioItem() override;
  VXApplyAllItems getApplyAllItems() override;

  // Every field of the pane into the file, whatever its status.
  void forceSerializeToAudioItem();
  void unCheckAllButtons();
  void setChkBtnEnabled(bool enabled);
  // The boxes are enabled exactly when the library's list holds a file.
  void flushChkBtnsEnableState();
  void clearEdittingFields();

  // --- widgets, by field key ---
  QLineEdit *lineEdit(const QString &key) const;
  QPlainTextEdit *textEdit(const QString &key) const;
  QComboBox *combo(const QString &key) const;
  QCheckBox *valueChk(const QString &key) const;
  QCheckBox *applyAllChk(const QString &key) const;
  QList<QCheckBox *> applyAllChks() const;
  // The value a row would store now ("1"/"" for flags, the stars for the rating).
  QString text(const QString &key) const;

 public slots:
  // Editing events: one-line text typed, multi-line text typed, a pick from a list.
  void controlTextDidChange(QWidget *control);
  void textDidChange();
  void comboBoxSelectionDidChange(QComboBox *combo);

 protected:
  // rows: in display order, laid out in `columns` columns. recordOrder: the field keys
  // whose boxes give records, in the order the records are emitted.
  VXTagFieldsPane(const QList<Row> &rows, const QStringList &recordOrder, int columns,
                  QWidget *parent);
  void markModified();
  // Refills a combo box's list, keeping the text shown.
  void fillComboList(const QString &key, const QStringList &items);

 private:
  void buildUi(int columns);
  void showRow(const Row &row, const QMKAudioFile *file);
  QString storedText(const Row &row, const QMKAudioFile &file) const;

  QList<Row> rows_;
  QStringList recordOrder_;
  QMap<QString, QWidget *> controls_;
  QMap<QString, QCheckBox *> chks_;
  // The rating pop-up's stars came from the file and were not picked since: the stored
  // value is written back as it is, even when no star shows it.
  bool ratingTouched_ = false;
  bool showing_ = false;
};
