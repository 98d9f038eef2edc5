#pragma once

#include <QLoggingCategory>

// Log category of the desktop-service stand-ins ("qm.platform").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
