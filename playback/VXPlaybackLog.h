#pragma once

#include <QLoggingCategory>

// Log category of the player ("qm.playback").
// Debug lines are off unless QT_LOGGING_RULES enables them.
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
