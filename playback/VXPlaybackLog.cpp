#include "playback/VXPlaybackLog.h"

// Info and above by default: debug lines are for whoever turns them on.
Q_LOGGING_CATEGORY(lcPlayback, "qm.playback", QtInfoMsg)
