/*
 * Defines lcOnline, with messages below info level disabled by default.
 */
#include "online/VXOnlineLog.h"

Q_LOGGING_CATEGORY(lcOnline, "qm.online", QtInfoMsg)
