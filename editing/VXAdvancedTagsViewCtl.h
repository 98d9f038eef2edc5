#pragma once

#include "editing/VXTagFieldsPane.h"

// The advanced tag pane: podcast fields, sort-order fields and five web-link fields.
class VXAdvancedTagsViewCtl : public VXTagFieldsPane {
  Q_OBJECT
 public:
  explicit VXAdvancedTagsViewCtl(QWidget *parent = nullptr);
};
