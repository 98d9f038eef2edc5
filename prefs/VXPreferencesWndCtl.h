#pragma once

#include <QDialog>
#include <QList>

class QListWidget;
class QStackedWidget;
class VXPreferencePane;

// The preferences window: a list of panes on the left, the selected pane on the right.
// Panes are added in the order they are shown; leaving a pane or closing the window commits
// it, so a setting changes only then.
class VXPreferencesWndCtl : public QDialog {
  Q_OBJECT
 public:
  explicit VXPreferencesWndCtl(QWidget *parent = nullptr);

  // Takes ownership; the pane goes after the ones added before.
  void addPane(VXPreferencePane *pane);
  QList<VXPreferencePane *> panes() const { return panes_; }
  VXPreferencePane *paneWithIdentifier(const QString &identifier) const;

  int selectedIndex() const { return selected_; }
  // Commits the pane being left, then shows the pane at index (ignored when out of range).
  void selectPane(int index);
  // Shows the window, brought to the front.
  void showWindow();
  // Shows the window on the pane at index.
  void enterPreferenceWithType(int index);

  QListWidget *paneList() const { return list_; }

 protected:
  void done(int result) override;

 private:
  void commitSelected();
  QListWidget *list_;
  QStackedWidget *stack_;
  QList<VXPreferencePane *> panes_;
  int selected_ = -1;
};
