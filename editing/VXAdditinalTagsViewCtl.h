#pragma once

#include "editing/VXTagFieldsPane.h"

// The additional tag pane: credits, identifiers, URL, description, mood, media kind,
// rating, the compilation flag and four role fields. Mood and media kind offer the custom
// lists and follow their changes.
class VXAdditinalTagsViewCtl : public VXTagFieldsPane {
  Q_OBJECT
 public:
  explicit VXAdditinalTagsViewCtl(QWidget *parent = nullptr);

 public slots:
  // Observer of the custom-list change notification: refills mood or media kind.
  void listItemsChanged(const QVariantMap &userInfo);
};
