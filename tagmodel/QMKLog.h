#pragma once

#include <QLoggingCategory>

// Log category of the tag model and its format readers and writers ("qm.tagmodel").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcTagModel)
