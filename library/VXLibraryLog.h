#pragma once

#include <QLoggingCategory>

// Log category of the library window and its workers ("qm.library").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)
