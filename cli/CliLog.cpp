#include "cli/CliLog.h"

// Info and above by default: debug lines are for whoever turns them on.
Q_LOGGING_CATEGORY(lcCli, "qm.cli", QtInfoMsg)
