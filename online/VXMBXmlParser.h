#pragma once

#include <QByteArray>
#include <QString>

#include "online/VXMBModel.h"

// MusicBrainz web-service XML into the plain values of VXMBModel.h, with libxml2 set so
// that an answer cannot reach the network, load a DTD or expand entities: a document
// with a document type declaration is refused outright, since the service never sends one
// and it is the only way in for entity tricks. Element names are matched without their
// namespace.
namespace VXMBXmlParser {
// A recording search answer; false with the reason when the body is no such document.
bool parseSearch(const QByteArray &body, VXMBSearchAnswer *answer, QString *error);
// A release lookup answer.
bool parseRelease(const QByteArray &body, VXMBRelease *release, QString *error);
}  // namespace VXMBXmlParser
