#pragma once

#include <QString>
#include <QWidget>

// One page of the preferences window. A pane reads its controls from the stored settings
// when it is built and writes them back in commitEditing(), which the window calls when
// the user leaves the pane or closes the window.
class VXPreferencePane : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  virtual QString identifier() const = 0;
  // The title shown in the window's pane list (already localised).
  virtual QString paneLabel() const = 0;
  // Theme icon name shown next to the label.
  virtual QString iconName() const { return QStringLiteral("preferences-other"); }
  // Stores what the controls say; always true.
  virtual bool commitEditing() = 0;

 signals:
  // The label changed (a pane whose title follows a setting).
  void paneLabelChanged();
};
