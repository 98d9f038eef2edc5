#include "compnents/Shared/GlobalFun.h"

QString GlobalFun::getProductName() { return QStringLiteral("Quill Mark"); }

QString GlobalFun::getAppVersion() { return QStringLiteral(QMK_VERSION); }
