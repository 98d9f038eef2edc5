#pragma once

#include "prefs/VXPreferencePane.h"

class QComboBox;
class QPlainTextEdit;

// The "Custom Lists" preference pane: edit the genre, mood or media-kind list as plain
// text, one entry per line.
class VXCustomListViewCtl : public VXPreferencePane {
  Q_OBJECT
 public:
  static const QString Identifier;  // "CustomListSetting"
  static const QString Label;       // "Custom Lists"
  static const QString ImageName;   // "if_th-list_173113"

  explicit VXCustomListViewCtl(QWidget *parent = nullptr);

  QString identifier() const override { return Identifier; }
  QString paneLabel() const override;
  QString iconName() const override { return QStringLiteral("view-list-text"); }

  QComboBox *pbtnListType() const { return pbtnListType_; }
  QPlainTextEdit *textView() const { return textView_; }

  // Takes the edited text of the selected list, announces a change, and stores the lists.
  // Called when the pane is left or the preferences window closes; always true.
  bool commitEditing() override;

  // The name a change of the list at a pop-up index is announced with; empty when none.
  static QString listTypeName(int index);

 public slots:
  // Shows the selected list in the text view.
  void pbtnClicked();

 private:
  QComboBox *pbtnListType_;
  QPlainTextEdit *textView_;
};
