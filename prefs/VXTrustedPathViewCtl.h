#pragma once

#include <QList>
#include <QUrl>

#include "prefs/VXPreferencePane.h"

class QCheckBox;
class QListWidget;
class QPushButton;

// The "Trusted Paths" pane: the folders the user granted (a view of VXTrustedPathStore,
// where a folder is a plain path), and whether the library's files come back at the next
// start. Additions are stored at once; removals when the pane commits.
class VXTrustedPathViewCtl : public VXPreferencePane {
  Q_OBJECT
 public:
  static const QString Identifier;  // "TrustedViewController"
  static const QString Label;       // "Trusted Paths"
  // User default (bool, on by default): the library's files are opened again at start.
  static const QString RestoreLibraryKey;  // "RestoreLibraryAtStartKey"

  // The pane created last; none before.
  static VXTrustedPathViewCtl *sharedInstance();

  explicit VXTrustedPathViewCtl(QWidget *parent = nullptr);
  ~VXTrustedPathViewCtl() override;

  QString identifier() const override { return Identifier; }
  QString paneLabel() const override;
  QString iconName() const override { return QStringLiteral("folder"); }
  // Stores one record per listed folder that still exists, and the library setting.
  bool commitEditing() override;

  QList<QUrl> aryItems() const;
  void addToBookmarkWithURL(const QUrl &url);
  void addToBookmarkWithPath(const QString &path);

  QListWidget *tableView() const { return table_; }
  QCheckBox *chkRestoreLibrary() const { return chkRestoreLibrary_; }

 public slots:
  // Asks for folders (several at once) and trusts each.
  void addFolderDown();
  // Drops the selected folders from the list; the store follows at the next commit.
  void removeFolderDown();
  void reloadData();

 private:
  QListWidget *table_;
  QPushButton *btnAdd_;
  QPushButton *btnRemove_;
  QCheckBox *chkRestoreLibrary_;
};
