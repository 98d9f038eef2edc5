#pragma once

#include <QMap>
#include <QStringList>

#include "editing/VXBaseTabItemViewCtl.h"
#include "editing/VXInputCustomTagViewCtl.h"

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The custom tag pane: the file's user-defined tags, plain text ones first and web links
// after, each group sorted by key. Tags are added and changed in a small input window and
// go into the file at once; a row's box applies that tag to every file of the list at the
// next save of all files.
class VXCustomTagsViewCtl : public VXBaseTabItemViewCtl, public VXInputCustomTagDelegate {
  Q_OBJECT
 public:
  // Table columns, by identifier.
  enum Column { KeyColumn, ValueColumn, TypeColumn, CheckColumn };
  static QString columnIdentifier(int column);  // "tagkey", "tagvalue", "tagtype", "tagcheck"
  // Row identifiers: "0_" + key for plain text, "1_" + key for a web link.
  static QString rowIdentifier(int type, const QString &key);

  explicit VXCustomTagsViewCtl(QWidget *parent = nullptr);
  ~VXCustomTagsViewCtl() override;

  // --- base protocol ---
  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void refreshViewCtl() override;
  VXApplyAllItems getApplyAllItems() override;
  VXApplyAllItems getURLCusApplyAllItems() override;

  void reloadDataAndTable();
  void flushBtnStatus();
  void preOpenInputPopOver();
  void flushInputCtl();

  const QStringList &aryKeys() const { return aryKeys_; }
  const QStringList &aryValues() const { return aryValues_; }
  const QMap<QString, bool> &dicChecks() const { return dicChecks_; }
  QTableWidget *tableView() const { return tableView_; }
  QPushButton *btnAddTag() const { return btnAddTag_; }
  QPushButton *btnRemoveTag() const { return btnRemoveTag_; }
  // Null until first used.
  VXInputCustomTagViewCtl *inputCtl() const { return inputCtl_; }
  bool isInputShown() const;
  // Ticks or unticks a row's apply-to-all box as a click does.
  void setRowChecked(int row, bool on);

  // VXInputCustomTagDelegate
  QMKAudioFilePtr inputCustomTagCtlCurrentAudioFile() const override { return audioFile(); }
  void inputCtlDidFinish(const QString &key, const QString &value, int type) override;
  void inputDidCancel() override;

 public slots:
  void segmentDown(int segment);
  void addTagClicked();
  // Removes the selected tags from the file (they are deleted from it at the next save).
  void removeTagClicked();
  void tableDoubleClicked();
  void tableViewSelectionDidChange();

 private:
  void showInputNextTo(QWidget *anchor, const QRect &area);
  int selectedRow() const;
  void onItemChanged(QTableWidgetItem *item);

  QStringList aryKeys_;
  QStringList aryValues_;
  QMap<QString, bool> dicChecks_;
  VXInputCustomTagViewCtl *inputCtl_ = nullptr;
  QTableWidget *tableView_ = nullptr;
  QPushButton *btnAddTag_ = nullptr;
  QPushButton *btnRemoveTag_ = nullptr;
  bool filling_ = false;
};
