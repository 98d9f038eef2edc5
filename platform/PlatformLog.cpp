#include "platform/PlatformLog.h"

// Info and above by default: debug lines are for whoever turns them on.
Q_LOGGING_CATEGORY(lcPlatform, "qm.platform", QtInfoMsg)
