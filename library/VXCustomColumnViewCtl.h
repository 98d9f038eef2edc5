#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QIcon;

// The preferences pane that chooses the library's columns: one check box per numbered
// column. Committing stores the ticked columns and tells every library to rebuild.
class VXCustomColumnViewCtl : public QWidget {
  Q_OBJECT
 public:
  explicit VXCustomColumnViewCtl(QWidget *parent = nullptr);

  static QString identifier() { return QStringLiteral("CustomColumn"); }
  static QIcon toolbarImage();
  static QString toolbarLabel();

  // Ticks the stored columns, or the four defaults when none are stored.
  void awakeFromNib();
  static QStringList getTagColumsFromDefaults();
  void refreshMtrixState(const QStringList &identifiers);
  // The ticked columns in the order of the boxes.
  QStringList checkedColumns() const;
  static bool ColumsChanged(const QStringList &a, const QStringList &b);
  // Stores a changed choice; always succeeds.
  bool commitEditing();

  QCheckBox *checkBox(int number) const;

 public slots:
  void resetDefault();

 private:
  QList<QCheckBox *> boxes_;
};
