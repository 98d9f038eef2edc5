#pragma once

#include <QHeaderView>
#include <functional>

class QMenu;

// The library table's header: a right click asks the action delegate for a menu for the
// column under the pointer (by its index in display order).
class MyTableHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit MyTableHeaderView(QWidget *parent = nullptr);

  using MenuProvider = std::function<QMenu *(MyTableHeaderView *header, int columnIndex)>;
  void setActionDelegate(MenuProvider provider) { menuProvider_ = std::move(provider); }
  bool hasActionDelegate() const { return bool(menuProvider_); }
  // The menu the header would show for a right click at x (viewport coordinates).
  QMenu *menuForClickAt(int x);

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  MenuProvider menuProvider_;
};
