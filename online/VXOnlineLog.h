#pragma once

#include <QLoggingCategory>

// Log category of the online services ("qm.online").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcOnline)
