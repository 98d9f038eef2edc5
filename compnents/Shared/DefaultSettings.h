#pragma once

#include <QVariantMap>

// The defaults of every user setting, registered by the editor and the command-line tool
// at start-up before any setting is read.
namespace DefaultSettings {
QVariantMap registrationTable();
void registerUserDefaults();
}  // namespace DefaultSettings
