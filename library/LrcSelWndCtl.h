#pragma once

#include <QDialog>
#include <QList>

#include "online/OnlineAlbumImgLRCFetcher.h"

class QLabel;
class QTableWidget;

// The chooser shown when the lyric service offers several candidates and none matches the
// file: the candidates' titles and artists, and the file's own in the tip. Done (or a
// double-click on a row) takes the selected row; Cancel, closing the window or Done without
// a selected row takes none.
class LrcSelWndCtl : public QDialog {
  Q_OBJECT
 public:
  explicit LrcSelWndCtl(QWidget *parent = nullptr);

  // Shows the one chooser of parent modally; the chosen row, or -1.
  static int choose(const QList<LRCSelectItem> &items, const QString &title, const QString &artist,
                    QWidget *parent);

  void flushWithArray(const QList<LRCSelectItem> &items, const QString &title,
                      const QString &artist);
  int selectedRow() const;
  int exitStatus() const { return exitStatus_; }
  QTableWidget *table() const { return table_; }
  QLabel *tipLabel() const { return lblTip_; }

 public slots:
  void doneDown();
  void cancelDown();

 private:
  QList<LRCSelectItem> aryItems_;
  int exitStatus_ = 0;
  QLabel *lblTip_;
  QTableWidget *table_;
};
