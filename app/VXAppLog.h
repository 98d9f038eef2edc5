#pragma once

#include <QLoggingCategory>

// Log category of the application shell ("qm.app").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
