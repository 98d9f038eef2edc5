#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "online/VXMBModel.h"

class QTableWidget;
class QPushButton;

// The chooser shown when a search finds several recordings: one row per recording, Load
// hands the chosen one on, Cancel (or closing the window) hands on nothing.
class VXMusicBrainzTrackSelectorWndCtl : public QDialog {
  Q_OBJECT
 public:
  using Completion = std::function<void(const std::optional<VXMBRecording> &recording)>;

  explicit VXMusicBrainzTrackSelectorWndCtl(QWidget *parent = nullptr);

  // Keeps the answer and the completion, fills the table and shows the window modally
  // (returns at once; the completion runs when the user decides).
  void beginWithData(const VXMBSearchAnswer &answer, Completion completion);

  QTableWidget *table() const { return table_; }
  // The text of a column ("index", "trackname", "length", ...) in a row.
  QString cellText(int row, const QString &column) const;

 public slots:
  // Load with no row selected takes the first.
  void loadClicked();
  void cancelClicked();

 protected:
  void done(int result) override;

 private:
  void finish(const std::optional<VXMBRecording> &recording);

  VXMBSearchAnswer answer_;
  Completion completion_;
  QTableWidget *table_ = nullptr;
  QPushButton *btnLoad_ = nullptr;
};
