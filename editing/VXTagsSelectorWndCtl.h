#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;

// The tag chooser of find and replace: one check box per tag group (its id the group's
// bit). Done hands the bit set of the ticked groups to the callback, Cancel or closing 0.
class VXTagsSelectorWndCtl : public QDialog {
  Q_OBJECT
 public:
  explicit VXTagsSelectorWndCtl(QWidget *parent = nullptr);

  void beginWithCompletion(std::function<void(quint32 tags)> completion);
  QButtonGroup *mtrixTags() const { return mtrixTags_; }

 public slots:
  void doneClicked();
  void cancelClicked();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;  // Esc counts as Cancel

 private:
  void finish(quint32 tags);
  QButtonGroup *mtrixTags_;
  std::function<void(quint32)> completion_;
};
