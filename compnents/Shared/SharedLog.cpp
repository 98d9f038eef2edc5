#include "compnents/Shared/SharedLog.h"

// Info and above by default: debug lines are for whoever turns them on.
Q_LOGGING_CATEGORY(lcShared, "qm.shared", QtInfoMsg)
