#pragma once

#include <QVariantMap>

namespace CliDefaults {
// The defaults of every user setting, as the editor registers them at start-up.
QVariantMap registrationTable();
void registerUserDefaults();
}  // namespace CliDefaults
