#pragma once

#include <QLoggingCategory>

// Log category of quillmark-cli ("qm.cli").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcCli)
