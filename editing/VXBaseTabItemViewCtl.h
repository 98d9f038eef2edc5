#pragma once

#include <QMutex>
#include <QWidget>

#include "editing/VXApplyAllItem.h"
#include "tagmodel/QMKAudioFile.h"

class QAbstractButton;
class VXEditorHost;

// Posted (no object) after a batch operation changed many files; every pane shows its
// file again.
inline const QString VXTagsEditorViewCtlRefreshViewNotification =
    QStringLiteral("VXTagsEditorViewCtlRefreshViewNotification");

// The base of every editor pane: the main window hands it a file (flushWithAudioItem),
// takes the edited values back (serializeToAudioItem) and, at the start of a save of all
// files, asks for the values to write into every file (getApplyAllItems).
class VXBaseTabItemViewCtl : public QWidget {
  Q_OBJECT
 public:
  // User default: false once the user ticked "Do not show next time" in the tip.
  static const QString ShowSaveAllTipKey;  // "bShowSaveAllTip"

  // Every pane's serializeToAudioItem, in the order given (the main window passes editor,
  // artwork, lyrics, additional, advanced, custom tags); null panes are skipped.
  static void serializeEditPanelToItem(const QList<VXBaseTabItemViewCtl *> &panes);

  explicit VXBaseTabItemViewCtl(QWidget *parent = nullptr);
  ~VXBaseTabItemViewCtl() override;

  // The file shown; read from the save worker too, hence the lock.
  QMKAudioFilePtr audioFile() const;
  VXEditorHost *mainCtl() const { return mainCtl_; }
  void setMainCtl(VXEditorHost *host) { mainCtl_ = host; }

  // Stores the file; subclasses call this first and then show it.
  virtual void flushWithAudioItem(const QMKAudioFilePtr &file);
  // Shows the current file again (on the refresh notification).
  virtual void refreshViewCtl() {}
  // Writes the pane's values into its file.
  virtual void serializeToAudioItem() {}
  // One record per field whose "Apply to all" box is on.
  virtual VXApplyAllItems getApplyAllItems() { return {}; }
  // Records for the web-link custom tags; only the custom tag pane has them.
  virtual VXApplyAllItems getURLCusApplyAllItems() { return {}; }
  // The main window calls it after every save.
  virtual void somethingAfterSave() {}

 public slots:
  // Action of every "Apply to all" box: shows the tip when the box was turned on.
  virtual void saveAllChkDown(QAbstractButton *chk);

 protected:
  // The apply-to-all tip, unless the user asked not to see it again.
  void showSaveAllTip();

 private:
  mutable QMutex fileMutex_;
  QMKAudioFilePtr audioFile_;
  VXEditorHost *mainCtl_ = nullptr;
};
