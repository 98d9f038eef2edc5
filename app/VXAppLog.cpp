#include "app/VXAppLog.h"

// Info and above by default: debug lines are for whoever turns them on.
Q_LOGGING_CATEGORY(lcApp, "qm.app", QtInfoMsg)
